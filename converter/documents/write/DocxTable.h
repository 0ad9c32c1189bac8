#pragma once
#include "tables/GridTable.h"
#include "XmlWriter.h"

#include <functional>

// A table as a WordprocessingML table: a grid of the PDF's column widths, a cell spanning
// columns with gridSpan, a cell spanning rows as a vMerge restart above its continuations, the
// PDF's rules as cell borders and its fills as cell shading.
namespace conv::doc {

// `indent`: where the table starts, in points from the margin. `cellText` writes a cell's runs
// into the paragraph the cell holds.
void docxTable(XmlWriter &xml, const GridTable &table, float indent,
               const std::function<void(XmlWriter &, const GridCell &)> &cellText);

// Points as twentieths of a point (twips), the unit of most WordprocessingML lengths.
long long twips(float points);

// A colour as RRGGBB.
std::string hexColor(uint32_t rgb);

} // namespace conv::doc
