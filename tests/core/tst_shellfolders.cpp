/*
 * Looks up the "Personal" shell folder against a throwaway home folder and compares the answer
 * with the path each data row expects. QTest runs the _data slot first, then the test slot once
 * per row; a row decides which folder exists and whether a user-dirs.dirs file names one. HOME and
 * XDG_CONFIG_HOME are the input, so they are switched before the lookup.
 */
#include "core/Settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The documents folder the defaults use: the desktop's, or the home folder when it names one
// that does not exist.
class TestShellFolders : public QObject {
    Q_OBJECT
private slots:
    void documentsFolder_data();
    void documentsFolder();
};

void TestShellFolders::documentsFolder_data()
{
    QTest::addColumn<QString>("userDirs");   // XDG_DOCUMENTS_DIR line of user-dirs.dirs, if any
    QTest::addColumn<QString>("create");     // folder made below home
    QTest::addColumn<QString>("expected");   // below home; empty: home itself
    QTest::newRow("no Documents folder") << "" << "" << "";
    QTest::newRow("Documents exists") << "" << "Documents" << "Documents";
    // Documents exists here and still the home folder is expected: a named folder that is missing
    // does not fall back to Documents.
    QTest::newRow("named folder missing") << "$HOME/Papers" << "Documents" << "";
    QTest::newRow("named folder exists") << "$HOME/Papers" << "Papers" << "Papers";
}

void TestShellFolders::documentsFolder()
{
    QFETCH(QString, userDirs);
    QFETCH(QString, create);
    QFETCH(QString, expected);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QDir(home.path()).mkpath(QStringLiteral(".config"));
    if (!create.isEmpty())
        QVERIFY(QDir(home.path()).mkpath(create));
    if (!userDirs.isEmpty()) {
        QFile dirs(home.filePath(QStringLiteral(".config/user-dirs.dirs")));
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_DOCUMENTS_DIR=\"" + userDirs.toUtf8() + "\"\n");
    }
    const QByteArray oldHome = qgetenv("HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
    const QString folder = core::GetShellFolder(QStringLiteral("Personal"));
    // Put back before the comparisons, since a failing QCOMPARE returns at once and would leave
    // the process pointing at a deleted home.
    qputenv("HOME", oldHome);
    qputenv("XDG_CONFIG_HOME", oldConfig);
    QCOMPARE(folder, expected.isEmpty() ? home.path() : home.filePath(expected));
    QCOMPARE(core::DefaultSettings(folder).LastOpenDir, folder);
}

QTEST_APPLESS_MAIN(TestShellFolders)
#include "tst_shellfolders.moc"
