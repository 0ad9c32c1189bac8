// Both sides of the converter's command line at once: the arguments core builds from the
// settings, for every mode, started as the batch run starts them, reach the real Convert.dll,
// which must accept them and write the output under the name core chose.
#include "ConverterRun.h"
#include "PdfFixtures.h"

#include "core/ConverterArgs.h"
#include "core/OutputNaming.h"
#include "core/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Settings away from the defaults, in the texts the Options dialog produces.
void vary(core::Settings &s, const QString &variant)
{
    if (variant == u"defaults")
        return;
    s.WordAllPages = false;
    s.WordFromPage = 2;
    s.WordToPage = 2;
    s.WordRenderMode = variant == u"exact" ? QStringLiteral("Exact") : QStringLiteral("Flowing");
    s.ExcelRenderMode = QStringLiteral("WithoutFormatting");
    s.ExcelPutAllToSign = true;
    s.ExcelSpacing = 3;
    s.ExcelLeftIndent = 2;
    s.ExcelTopIndent = 1;
    s.HTMLIncludeImage = true;
    s.HTMLQuality = 40;
    s.HTMLTitleUseFileName = false;
    s.HTMLTitleCustom = QStringLiteral("A \"quoted\", title");
    s.ImageFormat = variant == u"varied" ? QStringLiteral("PNG") : variant.toUpper();
    s.ImageDPI = 50;
    s.ImageColorDepth = QStringLiteral("Grayscale 24-bit");
    s.ImageResizingMode = QStringLiteral("Width");
    s.ImageResizeTo = 300;
    s.TIFFDPI = 50;
    s.TIFFColorDepth = QStringLiteral("Monochrome (Black and White)");
    s.TIFFCompressType = variant == u"varied" ? QStringLiteral("CCITT4") : variant.toUpper();
}

} // namespace

class TestContract : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void everyModeAccepted_data();
    void everyModeAccepted();

private:
    QTemporaryDir m_dir;
    QString m_input;
};

void TestContract::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // A folder name with a blank and a comma stays one argument.
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("In Folder, 1")));
    m_input = m_dir.filePath(QStringLiteral("In Folder, 1/report.pdf"));
    fixtures::writePdf(m_input.toStdString(), {fixtures::samplePage(1), fixtures::samplePage(2)});
}

void TestContract::everyModeAccepted_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("variant");
    for (const char *mode : {"WORD", "EXCEL", "HTML", "IMAGE", "MultipageTIFF"}) {
        for (const char *variant : {"defaults", "varied"})
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(mode), QLatin1String(variant))))
                << QString::fromLatin1(mode) << QString::fromLatin1(variant);
    }
    QTest::newRow("WORD exact") << QStringLiteral("WORD") << QStringLiteral("exact");
    for (const char *format : {"gif", "bmp", "tiff"})
        QTest::newRow(qPrintable(QStringLiteral("IMAGE %1").arg(QLatin1String(format))))
            << QStringLiteral("IMAGE") << QString::fromLatin1(format);
    for (const char *compression : {"lzw", "rle", "ccitt3"})
        QTest::newRow(qPrintable(QStringLiteral("MultipageTIFF %1").arg(QLatin1String(compression))))
            << QStringLiteral("MultipageTIFF") << QString::fromLatin1(compression);
}

void TestContract::everyModeAccepted()
{
    QFETCH(QString, mode);
    QFETCH(QString, variant);
    const QString outFolder = m_dir.filePath(QStringLiteral("out ") + QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(QDir().mkpath(outFolder));
    core::Settings s = core::DefaultSettings(outFolder);
    s.OutputSameAsInput = false;
    s.OutputFolder = outFolder;
    vary(s, variant);

    const QString output = core::MakeOutputFileName(m_input, core::OutputExtension(mode), s);
    const fixtures::ConverterResult r =
        fixtures::runConverter(core::ConverterArguments(mode, m_input, output, s));
    QVERIFY2(r.exitCode == 0 && !r.crashed, r.err.constData());

    QStringList expected{output};
    if (mode == u"IMAGE") {
        // <base>-<page>.<ext> for each of the two pages; <base>.<ext> when the page range
        // (positions 4 and 5, which every mode takes) leaves one.
        const QString base = core::StripExtension(output);
        const QString ext = QLatin1Char('.') + core::ImageFileExtension(s.ImageFormat);
        expected = s.WordAllPages ? QStringList{base + QStringLiteral("-1") + ext, base + QStringLiteral("-2") + ext}
                                  : QStringList{base + ext};
    }
    for (const QString &file : expected)
        QVERIFY2(QFileInfo(file).size() > 0, qPrintable(file + QStringLiteral(" in ")
                                                         + fixtures::listTree(outFolder).join(u' ')));
}

QTEST_GUILESS_MAIN(TestContract)
#include "tst_contract.moc"
