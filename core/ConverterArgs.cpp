/*
 * Turns the settings into the converter's positional arguments, either as one quoted command line
 * or as a list of separate values. The small value functions fix the order inside each group and
 * serve both forms, so the two agree. Values for every format are passed whatever the mode is,
 * because the converter tells them apart by position alone.
 */
#include "ConverterArgs.h"

#include "OutputNaming.h"
#include "PathUtils.h"
#include "Settings.h"

namespace core {

namespace {

QString Quoted(const QString &value)
{
    return u'"' + value + u'"';
}

// A blank before each quoted value.
QString BlankQuoted(const QStringList &values)
{
    // The values "a" and "b" become a blank, "a" in quotes, a blank, "b" in quotes. With the blank
    // in front, results can be joined without a separator; an empty list gives an empty text.
    QString out;
    for (const QString &v : values)
        out += u' ' + Quoted(v);
    return out;
}

QStringList PageRange(const Settings &s)
{
    // All pages is written as -1 in both positions, and the stored from and to pages are then
    // ignored.
    if (s.WordAllPages)
        return {QStringLiteral("-1"), QStringLiteral("-1")};
    return {QString::number(s.WordFromPage), QString::number(s.WordToPage)};
}

QStringList ExcelValues(const Settings &s)
{
    // The order is the positional order on the command line; moving a value shifts its meaning in
    // both forms.
    return {QString::number(s.ExcelLeftIndent), QString::number(s.ExcelTopIndent),
            s.ExcelRenderMode,
            s.ExcelPutAllToSign ? QStringLiteral("SingleSheet") : QStringLiteral("NotSingleSheet"),
            QString::number(s.ExcelSpacing)};
}

QStringList HtmlValues(const Settings &s)
{
    return {s.HTMLPreserveImages ? QStringLiteral("PreserveImages")
                                 : QStringLiteral("NotPreserveImages"),
            s.HTMLIncludeImage ? QStringLiteral("IncludeImagesInHTML")
                               : QStringLiteral("NotIncludeImagesInHTML"),
            QString::number(s.HTMLQuality)};
}

QStringList ImageValues(const Settings &s)
{
    return {s.ImageFormat, QString::number(s.ImageDPI), s.ImageColorDepth, s.ImageResizingMode,
            QString::number(s.ImageResizeTo)};
}

QStringList TiffValues(const Settings &s)
{
    return {QString::number(s.TIFFDPI), s.TIFFColorDepth, s.TIFFCompressType};
}

} // namespace

QString WordPageRangeArgs(const Settings &s)
{
    const QStringList range = PageRange(s);
    // Unlike the Excel, HTML, image and TIFF texts, this one has no leading blank, so the caller
    // adds it.
    return Quoted(range[0]) + u' ' + Quoted(range[1]);
}

QString WordArgs(const Settings &s)
{
    // Returned without quotes; ConverterCommandLine puts them on.
    return s.WordRenderMode;
}

QString ExcelArgs(const Settings &s)
{
    return BlankQuoted(ExcelValues(s));
}

QString HtmlArgs(const Settings &s)
{
    return BlankQuoted(HtmlValues(s));
}

QString ImageArgs(const Settings &s)
{
    return BlankQuoted(ImageValues(s));
}

QString TiffArgs(const Settings &s)
{
    return BlankQuoted(TiffValues(s));
}

QString HtmlTitle(const QString &inputPath, const Settings &s)
{
    // The custom title is used as it stands, even when it is empty.
    return s.HTMLTitleUseFileName ? StripExtension(ExtractFileName(inputPath))
                                  : s.HTMLTitleCustom;
}

QString ConverterCommandLine(const QString &programFolder, const QString &mode,
                             const QString &inputPath, const QString &outputPath,
                             const Settings &s)
{
    // The two double blanks (after the Word render mode and after the title) are part of the
    // documented form.
    return AddTrailingBackslash(programFolder) + QStringLiteral("Convert.dll") + u' '
        + Quoted(mode) + u' ' + Quoted(inputPath) + u' ' + Quoted(outputPath) + u' '
        + WordPageRangeArgs(s) + u' ' + Quoted(WordArgs(s)) + u' ' + ExcelArgs(s) + HtmlArgs(s)
        + u' ' + Quoted(HtmlTitle(inputPath, s)) + u' ' + ImageArgs(s) + TiffArgs(s);
}

QStringList ConverterArguments(const QString &mode, const QString &inputPath,
                               const QString &outputPath, const Settings &s)
{
    // The groups add up to 23 values: 3 here, 2 for the pages, 1 for Word, 5 for Excel, 3 for
    // HTML, 1 title, 5 for images and 3 for TIFF. Empty values must stay in the list to hold their
    // positions.
    QStringList args{mode, inputPath, outputPath};
    args += PageRange(s);
    args += s.WordRenderMode;
    args += ExcelValues(s);
    args += HtmlValues(s);
    args += HtmlTitle(inputPath, s);
    args += ImageValues(s);
    args += TiffValues(s);
    return args;
}

QString OutputIntentArgument(const Settings &s)
{
    // This word is in neither of the two forms above, so the caller has to pass it separately.
    return s.OverwriteFile ? QStringLiteral("OutputIntent=replace") : QStringLiteral("OutputIntent=new");
}

} // namespace core
