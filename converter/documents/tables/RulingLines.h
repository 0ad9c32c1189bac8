#pragma once
#include "read/PageModel.h"

#include <vector>

// Ruled tables from the page's rules: rules that touch one another form a lattice, whose
// distinct rule positions are the boundaries of rows and columns; a boundary missing between
// two grid positions joins them into one spanning cell.
namespace conv::doc {

struct Lattice {
    Rect bbox;
    std::vector<float> xs; // column boundaries, left to right
    std::vector<float> ys; // row boundaries, top to bottom
    // vertical[i][r]: a rule at xs[i] between ys[r] and ys[r + 1]; horizontal[j][c]: a rule at
    // ys[j] between xs[c] and xs[c + 1].
    std::vector<std::vector<bool>> vertical, horizontal;
};

// The lattices of a page with at least two rows and two columns, top to bottom.
std::vector<Lattice> findLattices(const std::vector<Shape> &rules);

} // namespace conv::doc
