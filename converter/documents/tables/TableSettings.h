#pragma once
#include <cstddef>

// The tolerances of finding tables, in one place (points unless said otherwise).
namespace conv::doc {

struct TableSettings {
    // Cells from characters: a gap between cells is wider than `cellGap` ems, and wider than
    // the line's blanks by `cellGapPerBlank`. A blank measures a quarter to a third of an em in
    // most fonts, 0.6 in monospaced ones; the blanks measured are the font's own (those MuPDF
    // puts into a gap span it from letter to letter). Without any, `wordSpace` ems is assumed.
    float cellGap = 0.45f;
    float cellGapPerBlank = 1.6f;
    float wordSpace = 0.3f;
    // Ruled tables (lattices).
    float ruleJoin = 2.0f;      // rules this close still meet
    float minRule = 4.0f;       // shorter marks are not rules
    float minCell = 3.0f;       // boundaries closer than this are one (double rules)
    size_t maxRules = 5000;     // beyond this the page is a drawing
    // Unruled tables (stream).
    float minBand = 0.5f;       // clear of text down the rows, where close columns are cut
    int flowMinRows = 2;        // in flowing text: rows of an unruled table at least (two only
                                // when they look like a header and its row), and
    size_t flowMaxMedianCell = 24; // its cells' median length in characters at most
};

inline constexpr TableSettings Tables{};

} // namespace conv::doc
