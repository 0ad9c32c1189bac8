#include "GlyphPlaces.h"

#include <algorithm>
#include <cmath>

namespace conv::doc {

namespace {
// Both runs compute a glyph's origin from the same numbers; this only absorbs rounding.
constexpr float kNear = 0.02f;
} // namespace

fz_point glyphOrigin(const fz_text_item &item, fz_matrix ctm)
{
    return fz_transform_point(fz_make_point(item.x, item.y), ctm);
}

void GlyphPlaces::add(fz_point origin)
{
    m_places.push_back({origin.y, origin.x, false});
    m_sorted = false;
}

void GlyphPlaces::addText(const fz_text *text, fz_matrix ctm)
{
    for (const fz_text_span *span = text->head; span; span = span->next)
        for (int i = 0; i < span->len; ++i)
            add(glyphOrigin(span->items[i], ctm));
}

std::vector<GlyphPlaces::Place>::iterator GlyphPlaces::find(fz_point origin, bool untaken) const
{
    // Whole entries are moved, so marks set by take() survive a later add() and re-sort.
    if (!m_sorted) {
        std::sort(m_places.begin(), m_places.end(),
                  [](const Place &a, const Place &b) { return a.y < b.y || (a.y == b.y && a.x < b.x); });
        m_sorted = true;
    }
    // For y = 100 the scan starts at the first entry from 99.98 and ends after 100.02. Entries in
    // that band may differ slightly in y, so x is not in order across it and each one is checked.
    auto it = std::lower_bound(m_places.begin(), m_places.end(), origin.y - kNear,
                               [](const Place &p, float y) { return p.y < y; });
    for (; it != m_places.end() && it->y <= origin.y + kNear; ++it)
        if (std::fabs(it->x - origin.x) <= kNear && !(untaken && it->taken))
            return it;
    return m_places.end();
}

// Both are asked for every glyph of a page, and most pages have no place at all.
bool GlyphPlaces::contains(fz_point origin) const
{
    return !m_places.empty() && find(origin, false) != m_places.end();
}

bool GlyphPlaces::take(fz_point origin)
{
    if (m_places.empty())
        return false;
    auto it = find(origin, true);
    if (it == m_places.end())
        return false;
    it->taken = true;
    return true;
}

} // namespace conv::doc
