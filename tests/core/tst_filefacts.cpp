/*
 * Checks the size, dates and name text derived from a file. The size text, the two-second cut and
 * the name decoding are tested on plain values; the length and the dates are read back from real
 * files that makeFile creates in one temporary folder. That folder is shared by the tests of the
 * class, so a file made by one is still there for the next. The date tests set or bound the time
 * stamps first and then compare what GetFileDate returns.
 */
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QtTest>

#include "core/FileFacts.h"
#include "core/FileNameText.h"

using namespace core;

// The tests that need a missing file use absent.pdf in m_dir, so no test may create that name.
class TestFileFacts : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Opening with WriteOnly empties a file left from an earlier row, and resize then gives it the
    // wanted length without writing data. QVERIFY cannot be used in a function that returns a
    // value, so a failure ends the program through qFatal.
    QString makeFile(const QString &name, qint64 size)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || !f.resize(size))
            qFatal("cannot create %s", qPrintable(path));
        return path;
    }

private slots:
    void sizeText_data();
    void sizeText();
    void fileLength();
    void twoSecondCut_data();
    void twoSecondCut();
    void lastWritten_data();
    void lastWritten();
    void created();
    void missingFileGivesNow();
    void fileNameText_data();
    void fileNameText();
};

void TestFileFacts::fileNameText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    // True when the bytes are valid UTF-8 throughout. Otherwise the bad bytes are written as \xHH
    // in the text, and exact tells the caller that the text is not the name itself.
    QTest::addColumn<bool>("exact");
    QTest::newRow("ASCII") << QByteArray("report.pdf") << "report.pdf" << true;
    QTest::newRow("UTF-8") << QByteArray("lat\xc3\xa9.pdf") << QString::fromUtf8("lat\xc3\xa9.pdf") << true;
    QTest::newRow("four-byte UTF-8") << QByteArray("\xf0\x9f\x93\x84.pdf") << QString::fromUtf8("\xf0\x9f\x93\x84.pdf") << true;
    QTest::newRow("backslash in a UTF-8 name stays") << QByteArray("a\\x.pdf") << "a\\x.pdf" << true;
    // 0xE9 opens a three-byte sequence, but a dot follows, so the byte stands alone and is
    // escaped.
    QTest::newRow("Latin-1 byte") << QByteArray("lat\xe9.pdf") << "lat\\xE9.pdf" << false;
    QTest::newRow("0xFF") << QByteArray("bad\xff.pdf") << "bad\\xFF.pdf" << false;
    // The name holds the four characters \xFF and then a real 0xFF byte. Doubling the backslash
    // keeps the two apart in the text.
    QTest::newRow("backslash doubled beside a bad byte")
        << QByteArray("a\\xFF\xff.pdf") << "a\\\\xFF\\xFF.pdf" << false;
    QTest::newRow("UTF-8 kept beside a bad byte")
        << QByteArray("\xc3\xa9\xe9") << QString::fromUtf8("\xc3\xa9\\xE9") << false;
    // These two bytes would decode to a slash in a lax decoder. The overlong form counts as
    // invalid, and each byte is escaped by itself.
    QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << "\\xC0\\xAF" << false;
    QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << "\\xED\\xA0\\x80" << false;
    QTest::newRow("past U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << "\\xF4\\x90\\x80\\x80" << false;
    // 0xC3 announces one more byte, and the name ends before it.
    QTest::newRow("cut sequence at the end") << QByteArray("a\xc3") << "a\\xC3" << false;
}

void TestFileFacts::fileNameText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(bool, exact);
    const FileNameText decoded = DecodeFileName(bytes);
    QCOMPARE(decoded.text, text);
    QCOMPARE(decoded.exact, exact);
}

void TestFileFacts::sizeText_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << qint64(0) << "0.00 KB";
    QTest::newRow("one and a half") << qint64(1536) << "1.50 KB";
    // 10 / 1024 is 0.0098, which rounds up to 0.01.
    QTest::newRow("rounded") << qint64(10) << "0.01 KB";
    QTest::newRow("one MiB") << qint64(1048576) << "1024.00 KB";
    // The unit stays KB and the digits are not grouped: 5 * 1024 * 1024 = 5242880. The qint64 cast
    // keeps the product from overflowing an int.
    QTest::newRow("above 4 GiB") << qint64(5) * 1024 * 1024 * 1024 << "5242880.00 KB";
    // GetFileLength gives -1 for a missing file. -1 / 1024 rounds to zero but keeps its sign,
    // which sets it apart from the 0.00 of an empty file.
    QTest::newRow("unreadable") << qint64(-1) << "-0.00 KB";
}

void TestFileFacts::sizeText()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    // A locale with a decimal comma changes nothing.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QCOMPARE(SizeText(bytes), text);
    QLocale::setDefault(QLocale::c());
}

void TestFileFacts::fileLength()
{
    QCOMPARE(GetFileLength(makeFile("small.pdf", 1536)), qint64(1536));
    QCOMPARE(GetFileLength(makeFile("empty.pdf", 0)), qint64(0));
    // -1 means no length could be read; 0 is a valid length.
    QCOMPARE(GetFileLength(m_dir.filePath("absent.pdf")), qint64(-1));

    // Sparse, so it takes no real room.
    const qint64 big = qint64(5) * 1024 * 1024 * 1024 + 3;
    const QString path = makeFile("big.pdf", big);
    // The length needs more than 32 bits, so a narrower type on the way would show here. The 3
    // extra bytes vanish in the rounding of the size text below.
    QCOMPARE(GetFileLength(path), big);
    QCOMPARE(SizeText(GetFileLength(path)), QStringLiteral("5242880.00 KB"));
    // The other tests have no use for this file, so it goes now and not with the folder.
    QFile::remove(path);
}

void TestFileFacts::twoSecondCut_data()
{
    QTest::addColumn<QDateTime>("in");
    QTest::addColumn<QDateTime>("out");
    const QDate d(2021, 3, 4);
    // Milliseconds are dropped and an odd second goes down by one: 31.900 becomes 30.
    QTest::newRow("odd second") << QDateTime(d, QTime(10, 15, 31, 900)) << QDateTime(d, QTime(10, 15, 30));
    QTest::newRow("even second") << QDateTime(d, QTime(10, 15, 30, 500)) << QDateTime(d, QTime(10, 15, 30));
    // The cut only goes down, so 59.999 becomes 58 and never carries into the next minute or day.
    QTest::newRow("end of minute") << QDateTime(d, QTime(23, 59, 59, 999)) << QDateTime(d, QTime(23, 59, 58));
    // The cut has no range of years: 1975 and 2150 are treated like 2021.
    QTest::newRow("before 1980") << QDateTime(QDate(1975, 1, 1), QTime(0, 0, 1))
                                 << QDateTime(QDate(1975, 1, 1), QTime(0, 0, 0));
    QTest::newRow("after 2107") << QDateTime(QDate(2150, 6, 1), QTime(12, 0, 3))
                                << QDateTime(QDate(2150, 6, 1), QTime(12, 0, 2));
}

void TestFileFacts::twoSecondCut()
{
    QFETCH(QDateTime, in);
    QFETCH(QDateTime, out);
    QCOMPARE(TruncateToTwoSeconds(in), out);
}

void TestFileFacts::lastWritten_data()
{
    QTest::addColumn<QDateTime>("stamp");
    QTest::addColumn<QDateTime>("shown");
    const QDate d(2021, 3, 4);
    QTest::newRow("odd second") << QDateTime(d, QTime(10, 15, 31, 700)) << QDateTime(d, QTime(10, 15, 30));
    QTest::newRow("even second") << QDateTime(d, QTime(10, 15, 30, 200)) << QDateTime(d, QTime(10, 15, 30));
    // The date stays as it is; only the odd second 9 becomes 8, as in the other rows.
    QTest::newRow("before 1980 keeps its value") << QDateTime(QDate(1975, 5, 6), QTime(7, 8, 9))
                                                 << QDateTime(QDate(1975, 5, 6), QTime(7, 8, 8));
    QTest::newRow("after 2107 keeps its value") << QDateTime(QDate(2150, 5, 6), QTime(7, 8, 9))
                                                << QDateTime(QDate(2150, 5, 6), QTime(7, 8, 8));
}

void TestFileFacts::lastWritten()
{
    QFETCH(QDateTime, stamp);
    QFETCH(QDateTime, shown);
    const QString path = makeFile("stamped.pdf", 1);
    QFile f(path);
    // setFileTime needs an open file. ReadWrite keeps the one byte that makeFile gave it, and
    // nothing is written afterwards that could renew the stamp.
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(stamp, QFileDevice::FileModificationTime));
    f.close();
    const QDateTime got = GetFileDate(path, FileDateKind::LastWritten);
    QCOMPARE(got, shown);
    // Comparing two QDateTime values compares moments, so a result in UTC would pass the line
    // above. The time zone needs its own check.
    QCOMPARE(got.timeSpec(), Qt::LocalTime);
}

void TestFileFacts::created()
{
    // The cut can move the creation time back by almost two seconds, for example from 31.9 to
    // 30.0, so the lower bound leaves that much room.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-2);
    const QString path = makeFile("new.pdf", 1);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    // A stamp far in the past makes a mix-up visible: the last write time would fall below the
    // lower bound.
    QVERIFY(f.setFileTime(QDateTime(QDate(2001, 1, 1), QTime(1, 1, 1)), QFileDevice::FileModificationTime));
    f.close();

    // Creation, not the last write set above; cut to two seconds like the other column.
    const QDateTime got = GetFileDate(path, FileDateKind::Created);
    QVERIFY2(got >= before && got <= QDateTime::currentDateTime(), qPrintable(got.toString(Qt::ISODateWithMs)));
    QCOMPARE(got.time().msec(), 0);
    QCOMPARE(got.time().second() % 2, 0);
}

void TestFileFacts::missingFileGivesNow()
{
    // No two seconds of slack here: the current time given for a missing file comes back uncut.
    const QDateTime before = QDateTime::currentDateTime();
    for (FileDateKind kind : {FileDateKind::Created, FileDateKind::LastWritten}) {
        const QDateTime got = GetFileDate(m_dir.filePath("absent.pdf"), kind);
        QVERIFY(got >= before && got <= QDateTime::currentDateTime());
    }
}

// The tests need a core application object at most, so no display is required.
QTEST_GUILESS_MAIN(TestFileFacts)
#include "tst_filefacts.moc"
