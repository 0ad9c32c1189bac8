#include "OutputFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "OutputNaming.h"

namespace core {

bool OutputWritten(const QString &outputPath, const QString &convertMode, const QString &imageFormat)
{
    if (QFileInfo(outputPath).isFile())
        return true;
    if (convertMode != u"IMAGE")
        return false;
    const QString base = StripExtension(outputPath);
    const QString ext = ImageFileExtension(imageFormat);
    if (QFileInfo(base + u'.' + ext).isFile())
        return true;
    const QFileInfo baseInfo(base);
    const QRegularExpression numbered(QStringLiteral("^%1-[0-9]+\\.%2$")
                                          .arg(QRegularExpression::escape(baseInfo.fileName()),
                                               QRegularExpression::escape(ext)));
    const QStringList names = baseInfo.dir().entryList({baseInfo.fileName() + QStringLiteral("-*.") + ext},
                                                       QDir::Files | QDir::Hidden);
    for (const QString &name : names) {
        if (numbered.match(name).hasMatch())
            return true;
    }
    return false;
}

} // namespace core
