#pragma once
#include "PageLayout.h"
#include "TextFlow.h"
#include "read/PageModel.h"

#include <optional>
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

// The page's number in a running line, which writers turn into a page number field.
extern const std::string PageNumberMark;

// A running line as a header or footer paragraph: aligned as on the page, with the page's
// number, where it stands alone, as PageNumberMark; nothing when the block holds no text.
struct RunningParagraph {
    Paragraph paragraph;
    int pageNumber = 0; // of the page it was taken from
};
std::optional<RunningParagraph> runningParagraph(const Page &page, int block);

// Word "Flowing": the pages laid out with a one-page look-ahead, since an edge line is known to
// run on only once the next page is read. Running lines leave the body of every page they stand
// on; the first one at each edge becomes the header or the footer.
class RunningPages {
public:
    // Takes the next page and gives back the one before it, laid out, when there is one.
    std::optional<LaidOutPage> next(Page page, float bodySize);
    // The page held last, laid out.
    std::optional<LaidOutPage> last();
    const std::optional<RunningParagraph> &running(PageEdge edge) const { return m_running[edge == PageEdge::Top ? 0 : 1]; }

private:
    std::optional<Page> m_held;
    float m_heldBodySize = 0;
    bool m_heldRuns[2] = {false, false}; // top, bottom
    std::optional<RunningParagraph> m_running[2];
};

} // namespace conv::doc
