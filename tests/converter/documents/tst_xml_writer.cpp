// The XML writer behind the Office Open XML packages: whatever text it is given, what it writes
// is well-formed and reads back as the text (less the characters XML cannot hold).
#include "write/XmlWriter.h"

#include <QXmlStreamReader>
#include <QtTest>

#include <stdexcept>

using conv::doc::XmlWriter;

class TestXmlWriter : public QObject {
    Q_OBJECT

private slots:
    void escapesWhatItIsGiven_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("readBack");
        QTest::newRow("markup") << QByteArray("<b>\"Tom\" & 'Jerry'</b> ]]>") << "<b>\"Tom\" & 'Jerry'</b> ]]>";
        QTest::newRow("control characters") << QByteArray("a\x01" "b\x1b" "c\x7f" "d\x0b" "e") << "abcde";
        QTest::newRow("C1 controls") << QByteArray("x\xc2\x85y\xc2\x9fz") << "xyz";
        QTest::newRow("tab and line end kept") << QByteArray("one\ttwo\nthree") << "one\ttwo\nthree";
        QTest::newRow("not UTF-8") << QByteArray("caf\xe9 \xc0\xaf") << QString::fromUtf8("caf\uFFFD \uFFFD\uFFFD");
        QTest::newRow("surrogate bytes") << QByteArray("\xed\xa0\x80!") << QString::fromUtf8("\uFFFD\uFFFD\uFFFD!");
        QTest::newRow("non-characters") << QByteArray("a\xef\xbf\xbe" "b\xef\xbf\xbf" "c") << "abc";
        QTest::newRow("beyond the BMP") << QByteArray("\xf0\x9f\x98\x80") << QString::fromUtf8("\xf0\x9f\x98\x80");
    }
    // The same text as content and as an attribute value: a parser reads it back unchanged,
    // tabs and line ends in the attribute included.
    void escapesWhatItIsGiven()
    {
        QFETCH(QByteArray, input);
        QFETCH(QString, readBack);
        XmlWriter xml;
        const std::string text(input.constData(), size_t(input.size()));
        xml.open("t").attr("val", text).text(text).close();
        QXmlStreamReader reader(QByteArray::fromStdString(xml.document()));
        QVERIFY(reader.readNextStartElement());
        QCOMPARE(reader.attributes().value("val").toString(), readBack);
        QCOMPARE(reader.readElementText(), readBack);
        reader.readNext();
        QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
    }

    // Mistakes of the caller are refused, never written.
    void refusesIllFormedUse()
    {
        XmlWriter xml;
        QVERIFY_THROWS_EXCEPTION(std::logic_error, xml.open("1st"));
        QVERIFY_THROWS_EXCEPTION(std::logic_error, xml.open("a b"));
        QVERIFY_THROWS_EXCEPTION(std::logic_error, xml.text("loose"));
        QVERIFY_THROWS_EXCEPTION(std::logic_error, xml.close());
        xml.open("p").text("x");
        QVERIFY_THROWS_EXCEPTION(std::logic_error, xml.attr("late", "1"));
        QVERIFY_THROWS_EXCEPTION(std::logic_error, xml.attr("x=\"1\" y", "2"));
        QVERIFY_THROWS_EXCEPTION(std::logic_error, xml.document());
        xml.close();
        QCOMPARE(xml.document(), std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<p>x</p>"));
    }
};

QTEST_GUILESS_MAIN(TestXmlWriter)
#include "tst_xml_writer.moc"
