/*
 * Keeps a window's position and size in an ini section and works out where windows and dialogs go
 * on the screen. Only ReadPlacement and WritePlacement touch the file; the rest is integer
 * arithmetic on the values passed in, with no state between calls. ClampPlacement and
 * FirstRunGeometry take the screen as starting at 0,0, while PlacedClearOf gets a screen rectangle
 * with its own origin.
 */
#include "WindowPlacement.h"

#include "IniFile.h"

namespace core {

Placement ReadPlacement(const IniFile &file, const QString &section, const Placement &current)
{
    Placement p;
    p.maximized = file.readBool(section, QStringLiteral("maximized"), false);
    p.x = file.readInteger(section, QStringLiteral("x"), current.x);
    p.y = file.readInteger(section, QStringLiteral("y"), current.y);
    p.height = file.readInteger(section, QStringLiteral("height"), current.height);
    p.width = file.readInteger(section, QStringLiteral("width"), current.width);
    return p;
}

void WritePlacement(IniFile &file, const QString &section, const Placement &placement)
{
    file.writeInteger(section, QStringLiteral("x"), placement.x);
    file.writeInteger(section, QStringLiteral("y"), placement.y);
    file.writeInteger(section, QStringLiteral("height"), placement.height);
    file.writeInteger(section, QStringLiteral("width"), placement.width);
    file.writeBool(section, QStringLiteral("maximized"), placement.maximized);
}

// The minimum decides the edges but is not written back: on a 1920-pixel screen, x 1500 and width
// 400 with a minimum of 600 give x 1320, and the returned width stays 400.
Placement ClampPlacement(Placement p, const QSize &screen, const QSize &minimum)
{
    if (p.width > screen.width())
        p.width = screen.width();
    if (p.height > screen.height())
        p.height = screen.height();
    const int realWidth = qMax(p.width, minimum.width());
    const int realHeight = qMax(p.height, minimum.height());
    if (qint64(p.x) + realWidth > screen.width())
        p.x = screen.width() - realWidth;
    if (qint64(p.y) + realHeight > screen.height())
        p.y = screen.height() - realHeight;
    // Runs after the right-edge step, which goes negative when the window is wider than the
    // screen; the left edge then wins.
    if (p.x < 0)
        p.x = 0;
    if (p.y < 0)
        p.y = 0;
    return p;
}

int FirstRunWidth(int formatsOffered, int designedWidth)
{
    // With all five offered the tool bar shows one drop-down button instead of five.
    switch (formatsOffered) {
    case 1: return 820;
    case 2: return 920;
    case 3: return 1020;
    case 4: return 1020;
    case 5: return 820;
    default: return designedWidth;
    }
}

QRect FirstRunGeometry(int formatsOffered, const QSize &designedSize, const QSize &screen, const QSize &minimum)
{
    const int width = qMax(FirstRunWidth(formatsOffered, designedSize.width()), minimum.width());
    const int height = qMax(designedSize.height(), minimum.height());
    const int top = (screen.height() - height) / 2;
    const int left = (screen.width() - width) / 2;
    return QRect(left, top, width, height);
}

QPoint CentredOver(const QRect &owner, const QSize &dialog)
{
    const int top = owner.top() + (owner.height() - dialog.height()) / 2;
    const int left = owner.left() + (owner.width() - dialog.width()) / 2;
    return QPoint(left, top);
}

// With a screen from 0 to 1080 and a window at top 400, 200 high, a 300-high dialog goes to 608;
// one 500 high fits neither below nor above (-108) and ends at 580, its bottom on the screen's
// edge.
QPoint PlacedClearOf(const QRect &keepVisible, const QSize &dialog, const QRect &screen)
{
    constexpr int gap = 8;
    const auto clamp = [](int value, int low, int high) { return qMax(low, qMin(value, high)); };
    const int left = clamp(keepVisible.left() + (keepVisible.width() - dialog.width()) / 2, screen.left(),
                           screen.right() + 1 - dialog.width());
    // QRect's bottom() is the last row inside, one less than top plus height, hence the added 1.
    const int below = keepVisible.bottom() + 1 + gap;
    if (below + dialog.height() <= screen.bottom() + 1)
        return QPoint(left, below);
    const int above = keepVisible.top() - gap - dialog.height();
    if (above >= screen.top())
        return QPoint(left, above);
    return QPoint(left, qMax(screen.top(), screen.bottom() + 1 - dialog.height()));
}

} // namespace core
