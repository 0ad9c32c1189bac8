#pragma once
#include <QRect>
#include <QSize>
#include <QString>

namespace core {

class IniFile;

struct Placement {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool maximized = false;
    bool operator==(const Placement &) const = default;
};

// Reads maximized, x, y, height, width from the section; a missing maximized reads as false,
// other missing keys keep `current`.
Placement ReadPlacement(const IniFile &file, const QString &section, const Placement &current);
// Writes x, y, height, width, maximized in that order.
void WritePlacement(IniFile &file, const QString &section, const Placement &placement);

// The clamp against the full screen size, in its fixed order (width, height, x, y, x<0, y<0),
// with sums in 64 bits. `minimum` is the smallest outer size the window can take: the edges
// are clamped with the size the window will really have, not a smaller stored one.
Placement ClampPlacement(Placement placement, const QSize &screen, const QSize &minimum = {});

// First-run outer width for the number of formats offered (0 keeps the designed width).
int FirstRunWidth(int formatsOffered, int designedWidth);
// Outer rectangle of that width, centred on the screen (quotients truncated toward zero); a
// window that cannot be as small as that (`minimum`) is centred with the size it takes.
QRect FirstRunGeometry(int formatsOffered, const QSize &designedSize, const QSize &screen,
                       const QSize &minimum = {});

// Dialog centred over its owner: top first, then left; not clamped.
QPoint CentredOver(const QRect &owner, const QSize &dialog);

// A dialog beside a window that must stay in sight (the progress window under a question about
// its file): below it, or above it when there is no room below, centred on it across and kept
// on the screen; covering part of it only when the screen has no room above or below.
QPoint PlacedClearOf(const QRect &keepVisible, const QSize &dialog, const QRect &screen);

} // namespace core
