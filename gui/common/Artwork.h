#pragma once
#include <QIcon>
#include <QString>

// Our artwork, compiled in as SVG: crisp at every scale. `name` without folder or ".svg".
QIcon ArtworkIcon(const QString &name);
