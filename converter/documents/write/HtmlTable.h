#pragma once
#include "tables/GridTable.h"

#include <functional>
#include <string>

// A table as an HTML table: a cell spanning columns or rows with colspan and rowspan, the PDF's
// rules as CSS borders of the cells and its fills as their background.
namespace conv::doc {

// `textHtml` writes a cell's text in its style.
std::string htmlTable(const GridTable &table, const std::function<std::string(const GridCell &)> &textHtml);

} // namespace conv::doc
