#pragma once
#include "DocxParts.h"
#include "read/PageModel.h"
#include "WordPages.h"
#include "XmlWriter.h"
#include "ZipPackage.h"

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

extern "C" {
#include <mupdf/fitz.h>
}

// The Word document as Office Open XML (.docx): a zip package of WordprocessingML parts. Pictures
// go into the package as their pages come; the text, the lists, the fonts and the header and
// footer, which depend on the whole document, are written when it is finished.
namespace conv::doc {

class DocxWriter : public WordDocumentWriter {
public:
    DocxWriter(WordLayout layout, fz_context *ctx, std::FILE *out);
    void addPage(const LaidOutPage &page) override;
    // Writes the rest of the package. Throws std::runtime_error when writing fails.
    void finish();

private:
    void flowingParagraph(const Paragraph &p) override;
    void flowingTable(const GridTable &table) override;
    void flowingPicture(const Block &picture) override;
    void continuousParagraph(const Paragraph &p, const Placement &place) override;
    void continuousTable(const GridTable &table, const Placement &place) override;
    void continuousPicture(const Block &picture, const Placement &place) override;
    void exactPage(const Page &page) override;
    struct Geometry {
        float width = 0, height = 0;
        PageMargins margins;
    };
    static Geometry geometryOf(const Page &page);
    void sectionStart(const Page &page) override;
    void sectionProperties(XmlWriter &xml, const Geometry &page, bool running);
    // Where a paragraph stands: a frame on the page ("Exact"), space before and after, indent.
    struct Layout {
        std::optional<Rect> frame; // x, y and width of the frame
        float before = 0, after = 0, indent = 0;
    };
    void paragraph(XmlWriter &xml, const Paragraph &p, const Layout &layout, bool pageField = false);
    static Layout placed(const Placement &place);
    void runs(XmlWriter &xml, const std::vector<Run> &runs, bool pageField);
    void run(XmlWriter &xml, const TextStyle &style, const std::string &text, bool pageField);
    void runProperties(XmlWriter &xml, const TextStyle &style, bool rtl);
    void spacer(float height);
    void pictureParagraph(const Image &image, const Rect &box, const Layout &layout, bool centred);
    std::string addPicture(const Image &image);
    void drawing(XmlWriter &xml, const Image &image, const Rect &box, bool anchored, bool behind);
    void anchorStart(XmlWriter &xml, const Rect &box, bool behind, const std::string &name);
    void shape(XmlWriter &xml, const Shape &shape);
    void table(const GridTable &table, float indent);
    std::string fontName(const TextStyle &style);
    std::string relationship(const std::string &type, const std::string &target, bool external);
    void writeParts();

    ZipPackage m_zip;
    XmlWriter m_body;
    bool m_bodyEndsInTable = false;
    // Fonts by the name the document gives them: (second choice, class).
    std::map<std::string, std::pair<std::string, int>> m_fonts;
    std::string m_firstFont;
    std::vector<DocxRelationship> m_relationships;
    std::map<std::string, std::string> m_links; // address -> relationship
    std::optional<Geometry> m_documentGeometry; // Flowing: the first page's
    std::optional<Geometry> m_openSection;      // Continuous, Exact: the page being written
    bool m_hasHeader = false, m_hasFooter = false;
    int m_pictures = 0;
    int m_drawings = 0;    // pictures and shapes: each one's id and place in the stack
    int m_charScale = 100; // "Exact": the current line's character scaling (percent)
    int m_fieldResult = 1; // the page number a header's or footer's field shows until updated
};

} // namespace conv::doc
