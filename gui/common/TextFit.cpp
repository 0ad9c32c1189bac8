#include "common/TextFit.h"

#include "core/FileNameText.h"

#include <QFontMetrics>
#include <QRect>
#include <QTextDocument>
#include <QStringList>

namespace {

int wrappedHeight(const QFontMetrics &metrics, const QString &text, int width)
{
    return metrics.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, text).height();
}

} // namespace

int BalancedTextWidth(const QFontMetrics &metrics, const QString &text, int maxWidth)
{
    const int height = wrappedHeight(metrics, text, maxWidth);
    // Narrower only adds lines, so the least width with the same height is found by halving;
    // never narrower than the longest word, which would stick out rather than wrap.
    int low = 1;
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        low = qMax(low, metrics.horizontalAdvance(word));
    low = qMin(low, maxWidth);
    int high = maxWidth;
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (wrappedHeight(metrics, text, middle) <= height)
            high = middle;
        else
            low = middle + 1;
    }
    return high;
}

QString ElidedPath(const QFontMetrics &metrics, const QString &path, int width)
{
    if (metrics.horizontalAdvance(path) <= width)
        return path;
    // The folder gives way first, from its middle; the name only when it alone is too wide.
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString name = path.mid(slash + 1);
    const int nameWidth = metrics.horizontalAdvance(name);
    if (slash < 0 || nameWidth >= width - metrics.horizontalAdvance(QStringLiteral("/\u2026/")))
        return metrics.elidedText(path, Qt::ElideMiddle, qMax(0, width));
    return metrics.elidedText(path.left(slash + 1), Qt::ElideMiddle, width - nameWidth) + name;
}

QString PlainToolTip(const QString &text)
{
    const QString line = core::ShownOnOneLine(text);
    if (!Qt::mightBeRichText(line))
        return line;
    return QStringLiteral("<p style='white-space:pre'>") + line.toHtmlEscaped() + QStringLiteral("</p>");
}
