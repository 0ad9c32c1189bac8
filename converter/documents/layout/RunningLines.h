#pragma once
#include "read/PageModel.h"

#include <string>

// Running headers and footers: the short text at the top or the bottom of a page that comes back
// on the next page, page numbers aside.
namespace conv::doc {

enum class PageEdge { Top, Bottom };

// The index of the text block nearest the page's top (or bottom) edge when it lies in the outer
// 12% of the page and holds at most two lines; -1 otherwise.
int edgeBlock(const Page &page, PageEdge edge);

// What stays the same from page to page: the block's text with its digits as '#'.
std::string runningKey(const Block &block);

} // namespace conv::doc
