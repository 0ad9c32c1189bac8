/*
 * Words the outcome of a run as short English texts, for one file, for a list of outputs and for
 * the whole run.
 */
#include "RunResults.h"

#include <QRegularExpression>

namespace core {

QString PlainReason(const QString &reason)
{
    QString text = reason.trimmed();
    // The 6 is the length of "error:". For example, "error: position 17: bad page" becomes
    // "position 17: bad page" here and "Bad page." at the end.
    if (text.startsWith(QLatin1String("error:"), Qt::CaseInsensitive))
        text = text.mid(6).trimmed();
    // "position 17: ..." and "positions 4 and 5: ..." name the converter's arguments, which a
    // user never sees.
    static const QRegularExpression position(QStringLiteral("^positions? [0-9]+( and [0-9]+)?: *"));
    text.remove(position);
    // Has to come before the first letter is changed, since an empty text has none.
    if (text.isEmpty())
        return QStringLiteral("The reason is not known.");
    text[0] = text[0].toUpper();
    if (!text.endsWith(u'.') && !text.endsWith(u'!') && !text.endsWith(u'?'))
        text += u'.';
    return text;
}

QString ResultLine(const FileResult &result)
{
    // Both texts go in through one arg call, so a "%2" within the input path stays as it is.
    if (result.converted)
        return QStringLiteral("Converted: %1 -> %2").arg(result.input, result.outputs.join(QStringLiteral(", ")));
    return QStringLiteral("Failed: %1: %2").arg(result.input, PlainReason(result.reason));
}

QString FirstOutputText(const QStringList &outputs)
{
    // value(0) gives an empty text for an empty list, where first() needs an element.
    if (outputs.size() <= 1)
        return outputs.value(0);
    const qsizetype more = outputs.size() - 1;
    return QStringLiteral("%1 and %2 more %3")
        .arg(outputs.first())
        .arg(more)
        .arg(more == 1 ? QStringLiteral("file") : QStringLiteral("files"));
}

QString ResultsSummary(int converted, int failed)
{
    return QStringLiteral("%1 %2 converted, %3 failed.")
        .arg(converted)
        .arg(converted == 1 ? QStringLiteral("file") : QStringLiteral("files"))
        .arg(failed);
}

} // namespace core
