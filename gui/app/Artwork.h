#pragma once
#include <QIcon>
#include <QString>

// Our artwork, compiled in as SVG: crisp at every scale. `name` without folder or ".svg".
QIcon ArtworkIcon(const QString &name);

// The 32-pixel command images by their index (0 add files ... 21 more tools); null for -1.
QIcon CommandImage(int index);
