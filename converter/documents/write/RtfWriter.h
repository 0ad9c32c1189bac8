#pragma once
#include "read/PageModel.h"
#include "layout/TextFlow.h"

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

// The Word document as RTF. The body is written page by page (spilled to a temporary file once
// it grows, so that images never pile up in memory); the font and colour tables, which must
// come first, are written when the document is finished.
namespace conv::doc {

enum class WordLayout { Flowing, Continuous, Exact };

// Text for an RTF body: control characters escaped, Latin-1 letters as \'hh, everything else
// beyond ASCII as \uN\'3f (UTF-16 units, signed; "?" for readers without Unicode), tabs as \tab.
std::string rtfEscape(std::string_view utf8);

class RtfWriter {
public:
    explicit RtfWriter(WordLayout layout);
    ~RtfWriter();
    RtfWriter(const RtfWriter &) = delete;
    RtfWriter &operator=(const RtfWriter &) = delete;

    void addPage(const Page &page, float bodySize);
    // Writes the whole document to `out`. Throws std::runtime_error when writing fails.
    void finish(std::FILE *out);

private:
    void flowingPage(const Page &page, float bodySize);
    void holdFlowingPage(const Page &page, float bodySize);
    void writeHeldPage();
    std::string runningParagraph(const Page &page, int block);
    void continuousPage(const Page &page, float bodySize);
    void exactPage(const Page &page);
    void sectionStart(const Page &page);
    void paragraph(const Paragraph &p, const std::string &layout);
    void runs(const std::vector<Run> &runs);
    void picture(const Image &image, const Rect &box);
    void background(const Page &page);
    void table(const GridTable &table, int left);
    int fontIndex(const TextStyle &style);
    int colorIndex(uint32_t color);
    void spill();

    WordLayout m_layout;
    std::string m_body;
    std::FILE *m_spill = nullptr;
    std::map<std::tuple<std::string, bool, bool, bool>, int> m_fonts; // family, serif, mono, symbol
    std::map<uint32_t, int> m_colors;
    std::optional<Paragraph> m_pending; // Flowing: the last paragraph, which may go on overleaf
    bool m_firstPage = true;
    // Flowing: the page before, held until the next one shows which of its edge lines run on
    // every page (headers and footers).
    std::optional<Page> m_held;
    float m_heldBodySize = 0;
    bool m_heldRuns[2] = {false, false}; // top, bottom
    std::string m_running[2];
    std::vector<int> m_lists; // the list table: 0 a bulleted list, else a numbered one's start
    int m_bulletList = 0;     // its number (\\ls) once there is one
    int m_listNow = 0;        // the list of the paragraph before, 0 when it was none
    int m_listNext = -1;      // the number that would go on with it            // the RTF paragraphs of the header and the footer
    int m_shapes = 0;
    int m_charScale = 100; // "Exact": the current line's character scaling (percent)
    std::string m_documentLayout;       // paper and margins, from the first page
};

} // namespace conv::doc
