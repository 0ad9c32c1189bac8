#pragma once
#include "TextFlow.h"
#include "read/PageReader.h"

#include <map>
#include <vector>

// The layout stage of a page between reading and writing: what the page as read means as text
// (reading order of right-to-left lines, underline and strike-through, figures), and its flow of
// paragraphs, tables and pictures for the writers that reflow it.
namespace conv::doc {

struct LayoutOptions {
    bool textRules = false;  // underline and strike-through from thin rules under or through the text
    bool figures = false;    // vector figures as pictures where they stand in the reading order
    bool checkBoxes = false; // check boxes drawn as paths as box characters on their labels' lines
    ImagePolicy imagePolicy; // of those pictures
};

// Puts every line into logical order, marks the text the page's rules underline or strike
// through, puts its check boxes on their labels' lines, and draws its figures as picture blocks. A figure that cannot be drawn costs the
// page's drawings, with a warning.
void layOut(Session &session, PageRead &read, const LayoutOptions &options, PageBudget::Guard &guard);

// The body text size of the document so far: the size carrying most characters, so that a page
// of large headings alone is not taken for body text.
class BodySize {
public:
    float update(const Page &page);

private:
    std::map<int, size_t> m_counts;
};

// A page ready for a writer: the page and, for the reflowing layouts, its flow, whose pictures
// point into the page's blocks (so the page moves with it and is never copied).
struct LaidOutPage {
    Page page;
    float bodySize = 0;
    std::vector<FlowItem> flow;

    LaidOutPage() = default;
    LaidOutPage(LaidOutPage &&) = default;
    LaidOutPage &operator=(LaidOutPage &&) = default;
    LaidOutPage(const LaidOutPage &) = delete;
    LaidOutPage &operator=(const LaidOutPage &) = delete;
};

// The page with its flow (`withFlow`), or as it stands ("Exact").
LaidOutPage laidOut(Page page, float bodySize, bool withFlow);

} // namespace conv::doc
