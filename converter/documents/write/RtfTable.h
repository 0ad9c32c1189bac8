#pragma once
#include "tables/GridTable.h"

#include <functional>
#include <string>

// A table as Word table rows in RTF: each row a \trowd with its cells' right edges (\cellx), a
// cell spanning columns one cell as wide as them, a cell spanning rows \clvmgf above \clvmrg,
// the PDF's rules as cell borders and its fills as cell shading.
namespace conv::doc {

struct RtfTableStyle {
    std::function<std::string(const TextStyle &)> textControls; // font, size, bold... of a run
    std::function<int(uint32_t)> colorIndex;                    // index into the colour table
    std::function<std::string(const std::string &)> escape;     // text for the body
};

// `left`: where the table starts, in twips from the margin.
std::string rtfTable(const GridTable &table, int left, const RtfTableStyle &style);

} // namespace conv::doc
