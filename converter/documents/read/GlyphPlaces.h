#pragma once
#include <cstddef>
#include <vector>

extern "C" {
#include <mupdf/fitz.h>
}

// Glyphs known by where they stand (their origins in device space), so that a glyph seen by one
// device in a run of the page can be found again in the structured text or in another run.
namespace conv::doc {

class GlyphPlaces {
public:
    void add(fz_point origin);
    // Every glyph of `text` drawn with `ctm`.
    void addText(const fz_text *text, fz_matrix ctm);
    bool contains(fz_point origin) const;
    // Like contains(), but each place added answers once: two glyphs drawn at one place are
    // matched one for one.
    bool take(fz_point origin);
    size_t size() const { return m_places.size(); }
    bool empty() const { return m_places.empty(); }

private:
    struct Place {
        float y, x;
        bool taken;
    };
    // The first place near `origin` (not taken, when `untaken`), or m_places.end().
    std::vector<Place>::iterator find(fz_point origin, bool untaken) const;
    mutable std::vector<Place> m_places; // sorted on first look-up
    mutable bool m_sorted = true;
};

// The origin of each glyph of a text drawn with `ctm`, as the structured text reports it.
fz_point glyphOrigin(const fz_text_item &item, fz_matrix ctm);

} // namespace conv::doc
