#pragma once
#include <QString>

class QFontMetrics;

// The narrowest width at most `maxWidth` at which `text`, wrapped at word boundaries, takes no
// more lines than it takes at `maxWidth`: its lines then come out about equally long, instead
// of a full line followed by a single word.
int BalancedTextWidth(const QFontMetrics &metrics, const QString &text, int maxWidth);

// A path shortened to fit `width` pixels: its folder in the middle, so that its start and the
// whole file name show (the name too, in its middle, when it alone does not fit).
QString ElidedPath(const QFontMetrics &metrics, const QString &path, int width);

// A tooltip that shows `text` as it is, on one line: Qt takes text that looks like markup as
// rich text, and a name or a converter line must not turn into formatting.
QString PlainToolTip(const QString &text);
