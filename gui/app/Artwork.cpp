/*
 * Loads icons from the SVG resources by name or by command index, keeping each one in a cache that
 * lives until the program ends.
 */
#include "app/Artwork.h"

#include <QHash>

namespace {
// The position is the index CommandImage takes, so a new name goes at the end or existing indexes
// shift.
const char *const kCommandImages[] = {
    "add-files", "add-folder", "paste", "move-up", "move-down", "remove", "remove-all",
    "source-folder", "output-folder", "options", "to-word", "to-excel", "to-html", "to-image",
    "to-tiff", "convert", "help", "home-page", "about", "updates", "support", "more-tools",
};
}

QIcon ArtworkIcon(const QString &name)
{
    // QIcon shares its engine; caching keeps list painting from re-parsing the SVG.
    static QHash<QString, QIcon> cache;
    auto it = cache.find(name);
    if (it == cache.end())
        it = cache.insert(name, QIcon(QStringLiteral(":/artwork/") + name + QStringLiteral(".svg")));
    return *it;
}

QIcon CommandImage(int index)
{
    if (index < 0 || index >= int(std::size(kCommandImages)))
        return {};
    return ArtworkIcon(QString::fromLatin1(kCommandImages[index]));
}
