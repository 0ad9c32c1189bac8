// Which recognition languages are installed and which are chosen by default.
#include "core/RecognitionLanguages.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace core;

// Both functions are checked through their return values alone: one lists a folder, the other
// picks from a list passed in, so no installed data is needed.
class TestRecognitionLanguages : public QObject {
    Q_OBJECT

private slots:
    // The data files in the folder, without the orientation data or other files.
    void installed()
    {
        QTemporaryDir dir;
        // The files stay empty, so names alone decide: osd is dropped despite its suffix. They are
        // not created in alphabetical order, yet the list is expected sorted.
        for (const char *name : {"eng.traineddata", "osd.traineddata", "chi_sim.traineddata", "deu.traineddata",
                                 "pdf.ttf", "configs"}) {
            QFile f(dir.filePath(QString::fromLatin1(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QCOMPARE(InstalledRecognitionLanguages(dir.path()), (QStringList{"chi_sim", "deu", "eng"}));
        QCOMPARE(InstalledRecognitionLanguages(dir.filePath("missing")), QStringList{});
    }

    void defaults_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("expected");
        const QStringList many{"chi_sim", "chi_tra", "deu", "eng", "fra"};
        QTest::newRow("German, installed") << "de_AT" << many << "deu+eng";
        QTest::newRow("French, installed") << "fr_FR" << many << "fra+eng";
        QTest::newRow("English") << "en_GB" << many << "eng";
        // A language without its data is left out: de_DE with only eng gives eng, not deu+eng.
        QTest::newRow("German, not installed") << "de_DE" << QStringList{"eng"} << "eng";
        // For Chinese the country matters too: zh_CN picks chi_sim and zh_TW picks chi_tra.
        QTest::newRow("Chinese, China") << "zh_CN" << many << "chi_sim+eng";
        QTest::newRow("Chinese, Taiwan") << "zh_TW" << many << "chi_tra+eng";
        QTest::newRow("no language (C)") << "C" << many << "eng";
        // The answer is eng even with an empty list, so the caller still gets a language name.
        QTest::newRow("nothing installed") << "de_DE" << QStringList{} << "eng";
    }
    void defaults()
    {
        QFETCH(QString, locale);
        QFETCH(QStringList, installed);
        QFETCH(QString, expected);
        QCOMPARE(DefaultRecognitionLanguages(QLocale(locale), installed), expected);
    }
};

QTEST_GUILESS_MAIN(TestRecognitionLanguages)
#include "tst_recognitionlanguages.moc"
