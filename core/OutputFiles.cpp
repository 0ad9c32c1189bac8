/*
 * Finds what a conversion left on disk by trying names in turn: the path as given, then a single
 * image, then numbered page images. The first step that finds a file ends the search, so numbered
 * pages are looked for only when no single image exists.
 */
#include "OutputFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <utility>
#include <vector>

#include "OutputNaming.h"

namespace core {

bool OutputWritten(const QString &outputPath, const QString &convertMode, const QString &imageFormat)
{
    return !WrittenOutputFiles(outputPath, convertMode, imageFormat).isEmpty();
}

QStringList WrittenOutputFiles(const QString &outputPath, const QString &convertMode, const QString &imageFormat)
{
    if (QFileInfo(outputPath).isFile())
        return {outputPath};
    if (convertMode != u"IMAGE")
        return {};
    const QString base = StripExtension(outputPath);
    const QString ext = ImageFileExtension(imageFormat);
    if (QFileInfo(base + u'.' + ext).isFile())
        return {base + u'.' + ext};
    const QFileInfo baseInfo(base);
    // The wildcard below also lets "a-x.png" through; this pattern demands digits and captures
    // them as the page number. Escaping makes the parentheses in a name like "a(1)" match as plain
    // characters.
    const QRegularExpression numbered(QStringLiteral("^%1-([0-9]+)\\.%2$")
                                          .arg(QRegularExpression::escape(baseInfo.fileName()),
                                               QRegularExpression::escape(ext)));
    const QStringList names = baseInfo.dir().entryList({baseInfo.fileName() + QStringLiteral("-*.") + ext},
                                                       QDir::Files | QDir::Hidden);
    std::vector<std::pair<qulonglong, QString>> pages;
    for (const QString &name : names) {
        const QRegularExpressionMatch m = numbered.match(name);
        if (m.hasMatch())
            pages.emplace_back(m.captured(1).toULongLong(), baseInfo.dir().filePath(name));
    }
    // Pairs compare by number first, so page 10 comes after page 2.
    std::sort(pages.begin(), pages.end());
    QStringList files;
    for (const auto &page : pages)
        files << page.second;
    return files;
}

} // namespace core
