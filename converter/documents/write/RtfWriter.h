#pragma once
#include "layout/PageLayout.h"
#include "read/PageModel.h"
#include "write/WordPages.h"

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

// Text for an RTF body: control characters escaped, Latin-1 letters as \'hh, everything else
// beyond ASCII as \uN\'3f (UTF-16 units, signed; "?" for readers without Unicode), tabs as \tab.
std::string rtfEscape(std::string_view utf8);
// rtfEscape, appended to out.
void appendRtfEscaped(std::string &out, std::string_view utf8);

class RtfWriter : public WordDocumentWriter {
public:
    explicit RtfWriter(WordLayout layout);
    ~RtfWriter();

    void addPage(const LaidOutPage &page) override;
    // Writes the whole document to `out`. Throws std::runtime_error when writing fails.
    void finish(std::FILE *out);

private:
    void flowingParagraph(const Paragraph &p) override;
    void flowingTable(const GridTable &table) override;
    void flowingPicture(const Block &picture) override;
    std::string runningRtf(const Paragraph &p, int pageNumber);
    void sectionStart(const Page &page) override;
    void continuousParagraph(const Paragraph &p, const Placement &place) override;
    void continuousTable(const GridTable &table, const Placement &place) override;
    void continuousPicture(const Block &picture, const Placement &place) override;
    void continuousPageEnd() override;
    std::string placed(const Placement &place);
    void exactPage(const Page &page) override;
    void paragraph(const Paragraph &p, const std::string &layout, bool running = false);
    void runs(const std::vector<Run> &runs);
    void picture(const Image &image, const Rect &box);
    void background(const Page &page);
    std::string shapeStart(const Rect &box, int z);
    void shape(const Shape &shape, int z);
    void table(const GridTable &table, int left);
    int fontIndex(const TextStyle &style);
    int colorIndex(uint32_t color);
    void spill();

    std::string m_body;
    std::FILE *m_spill = nullptr;
    std::map<std::tuple<std::string, bool, bool, bool>, int> m_fonts; // family, serif, mono, symbol
    std::map<uint32_t, int> m_colors;
    bool m_firstPage = true;
    int m_shapes = 0;
    int m_charScale = 100; // "Exact": the current line's character scaling (percent)
    std::string m_documentLayout;       // paper and margins, from the first page
};

} // namespace conv::doc
