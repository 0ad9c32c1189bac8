#include "common/Artwork.h"

#include <QHash>

QIcon ArtworkIcon(const QString &name)
{
    // QIcon shares its engine; caching keeps list painting from re-parsing the SVG.
    static QHash<QString, QIcon> cache;
    auto it = cache.find(name);
    if (it == cache.end())
        it = cache.insert(name, QIcon(QStringLiteral(":/artwork/") + name + QStringLiteral(".svg")));
    return *it;
}
