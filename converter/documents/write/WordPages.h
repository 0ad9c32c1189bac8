#pragma once
#include "layout/PageLayout.h"
#include "layout/RunningLines.h"
#include "read/PageModel.h"

#include <optional>
#include <string>
#include <vector>

// What every Word writer decides the same way, whatever file format it writes: page margins,
// paragraphs that run on over a page break, list numbering, running headers and footers, the
// spacing of "Continuous" and the frames of "Exact".
namespace conv::doc {

enum class WordLayout { Flowing, Continuous, Exact };

// The space around the page's content (72 pt where the page is empty), at most a third of the
// page on each side.
struct PageMargins {
    float left = 72, right = 72, top = 72, bottom = 72;
};
PageMargins pageMargins(const Page &page);

// "Flowing": whether `next`, the first paragraph of a page, goes on with `pending`, the last of
// the page before (no full stop at its end, a small letter at the start, the same size), and
// joining them.
bool runsOn(const Paragraph &pending, const Paragraph &next);
void joinParagraph(Paragraph &pending, const Paragraph &next);

// The lists of a document: bulleted items share one list, numbered items that do not follow on
// from the item before start a list of their own at their number.
class ListNumbering {
public:
    // The list (1-based) of a paragraph, 0 for a paragraph outside lists. Call for every
    // paragraph of the body in order.
    int listOf(const Paragraph &p);
    // Each list: bulleted, or numbered from its first item's number (which may be 0).
    struct List {
        bool bullet = false;
        int start = 1;
    };
    const std::vector<List> &lists() const { return m_lists; }

private:
    std::vector<List> m_lists;
    int m_bulletList = 0;
    int m_now = 0;   // the list of the paragraph before
    int m_next = -1; // the number that would go on with it
};

// The document's header (0) and footer (1), as the layout found them: the first running line
// at each edge.
class RunningEdges {
public:
    void set(PageEdge edge, const RunningParagraph &running);
    // The paragraph, with PageNumberMark where the page's number stood; none when the pages have
    // no running line there.
    const std::optional<Paragraph> &running(int edge) const { return m_paragraph[edge]; }
    // The number of the page that paragraph was taken from (the field's last result).
    int runningPage(int edge) const { return m_page[edge]; }

private:
    std::optional<Paragraph> m_paragraph[2];
    int m_page[2] = {1, 1};
};

// "Continuous": the vertical gap above an item (from the item or content above) and its indent
// from the content's left edge; `indented` says whether the indent applies (not to centred,
// right-aligned or list paragraphs).
struct Placement {
    float before = 0;
    float indent = 0;
    bool indented = false;
};
std::vector<Placement> continuousPlacement(const Page &page, const std::vector<FlowItem> &items);

// "Exact": one frame per piece of a line (a table cell), placed where the reader's font puts the
// baseline on the PDF's, with the character scaling that keeps it to its width; a frame never
// so narrow that its line wraps where the reader's widths are not known.
struct ExactLine {
    Paragraph paragraph;
    Rect frame;          // where the frame stands on the page
    float width = 0;     // the frame's width, with room for a wider substitute font
    int charScale = 100; // percent
};
std::vector<ExactLine> exactLines(const TextBlock &block, float pageWidth);

// "Exact": a stroked shape as a line: from its start to its end (a box of no height or no
// width) and as wide as the stroke.
struct StrokeLine {
    Rect along;
    float width = 0;
};
StrokeLine strokeLine(const Shape &stroke);

// The page by page work of a Word writer, whatever file format it writes: which render mode
// writes a page, and in "Flowing" the paragraph held in case the next page goes on with it.
// Writers say how each piece is written.
class WordDocumentWriter {
public:
    explicit WordDocumentWriter(WordLayout layout) : m_layout(layout) {}
    virtual ~WordDocumentWriter() = default;
    WordDocumentWriter(const WordDocumentWriter &) = delete;
    WordDocumentWriter &operator=(const WordDocumentWriter &) = delete;

    // A page laid out, with its flow unless "Exact".
    virtual void addPage(const LaidOutPage &page);
    // The header (Top) or footer (Bottom) of the document; the first one given stays.
    void setRunning(PageEdge edge, const RunningParagraph &running) { m_running.set(edge, running); }

protected:
    // "Flowing": writes what is still held; call once the last page has been added.
    void finishFlowing();
    // "Flowing": a body paragraph (with space after it), a table, a picture in its own
    // centred paragraph.
    virtual void flowingParagraph(const Paragraph &p) = 0;
    virtual void flowingTable(const GridTable &table) = 0;
    virtual void flowingPicture(const Block &picture) = 0;
    // "Continuous": every page a section; each item placed with the gap above it and its indent.
    virtual void sectionStart(const Page &page) = 0;
    virtual void continuousParagraph(const Paragraph &p, const Placement &place) = 0;
    virtual void continuousTable(const GridTable &table, const Placement &place) = 0;
    virtual void continuousPicture(const Block &picture, const Placement &place) = 0;
    virtual void continuousPageEnd() {}
    virtual void exactPage(const Page &page) = 0;

    WordLayout m_layout;
    RunningEdges m_running;
    ListNumbering m_lists;

private:
    void flowingPage(const std::vector<FlowItem> &flow);
    void continuousPage(const Page &page, const std::vector<FlowItem> &flow);
    void writePending();
    std::optional<Paragraph> m_pending; // Flowing: the last paragraph, which may go on overleaf
    std::optional<GridTable> m_pendingTable; // Flowing: the last table, which may go on overleaf
};

} // namespace conv::doc
