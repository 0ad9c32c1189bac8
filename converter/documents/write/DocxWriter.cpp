/*
 * Builds the WordprocessingML of a document page by page in one body writer, m_body, while picture
 * bytes go into the zip as soon as they are met. The overrides for the three layouts narrow down
 * to a few writers for paragraphs, tables, pictures and shapes. Along the way these collect fonts,
 * link addresses, relationships and list numbers. finish() then writes the parts that depend on
 * those collections, so it has to run once, after the last addPage. m_bodyEndsInTable,
 * m_openSection and m_charScale carry state from one element to the next, so a new method that
 * appends to m_body has to keep them right.
 */
#include "DocxWriter.h"

#include "layout/BidiLine.h"
#include "DocxParts.h"
#include "DocxTable.h"
#include "read/FontClassifier.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace conv::doc {

namespace {

// DrawingML measures in English Metric Units: 914400 to the inch, and 72 points to the inch, give
// 12700 to the point.
constexpr long long EmuPerPoint = 12700;

// Never less than 1, so a size or stroke width that rounds to nothing still has a positive value.
// Half a point gives 6350.
long long emu(float points) { return std::max(1LL, std::llround(double(points) * EmuPerPoint)); }
// A drawing's extent: a line has none across.
std::string extent(float points) { return points > 0 ? std::to_string(emu(points)) : "0"; }

// Word font sizes count half points: 10.5 becomes 21. The floor of 2 keeps a tiny or zero size at
// one point.
int halfPoints(float size) { return std::max(2, int(std::lround(size * 2))); }

// Text as runs' content: tabs as tab elements, line ends as breaks.
void textContent(XmlWriter &xml, std::string_view text)
{
    size_t start = 0;
    // start may equal text.size(), after a tab or line end that closes the text. The search then
    // finds nothing, the piece is empty and the loop ends at the break. Empty text takes the same
    // way and writes nothing.
    while (start <= text.size()) {
        const size_t stop = text.find_first_of("\t\n", start);
        const std::string_view piece = text.substr(start, stop == std::string_view::npos ? std::string_view::npos : stop - start);
        // Without xml:space="preserve" a reader may drop the spaces at either end of a piece, and
        // words split over several runs would join.
        if (!piece.empty())
            xml.open("w:t").attr("xml:space", "preserve").text(piece).close();
        if (stop == std::string_view::npos)
            break;
        xml.leaf(text[stop] == '\t' ? "w:tab" : "w:br");
        start = stop + 1;
    }
}

} // namespace

DocxWriter::DocxWriter(WordLayout layout, fz_context *ctx, std::FILE *out) : WordDocumentWriter(layout), m_zip(ctx, out) {}

DocxWriter::Layout DocxWriter::placed(const Placement &place)
{
    // Only the space before and the indent carry over; after stays 0 and no frame is set, so the
    // paragraph stays in the text flow.
    Layout layout;
    layout.before = place.before;
    layout.indent = place.indented ? place.indent : 0;
    return layout;
}

DocxWriter::Geometry DocxWriter::geometryOf(const Page &page)
{
    return {page.width, page.height, pageMargins(page)};
}

std::string DocxWriter::relationship(const std::string &type, const std::string &target, bool external)
{
    // Numbered from the count of entries, so with two relationships stored the next is rId3. This
    // stays unique because the list only grows and the entries finish() adds itself have worded
    // ids such as rIdHeader.
    DocxRelationship r{"rId" + std::to_string(m_relationships.size() + 1), type, target, external};
    m_relationships.push_back(r);
    return r.id;
}

// Chooses the document's font for a style and, as a side effect, records it for the font table.
// Text written with a font name that did not pass through here would be absent from fontTable.xml.
std::string DocxWriter::fontName(const TextStyle &style)
{
    const FontClass cls = fontClass(style);
    const FontChoice choice = documentFont(style.family, cls);
    // emplace leaves an existing entry alone, so the first style that leads to a family settles
    // its second choice and class.
    m_fonts.emplace(choice.family, std::pair{choice.alternative, int(cls)});
    // The first font used becomes the default font of styles.xml.
    if (m_firstFont.empty())
        m_firstFont = choice.family;
    return choice.family;
}

void DocxWriter::runProperties(XmlWriter &xml, const TextStyle &style, bool rtl)
{
    // The order of these elements is the schema's: readers refuse others.
    xml.open("w:rPr");
    const std::string font = fontName(style);
    // The same font is named for all four script groups, so a reader does not switch fonts in the
    // middle of a run by character range.
    xml.leaf("w:rFonts", {{"w:ascii", font}, {"w:hAnsi", font}, {"w:eastAsia", font}, {"w:cs", font}});
    if (style.bold)
        xml.leaf("w:b").leaf("w:bCs");
    if (style.italic)
        xml.leaf("w:i").leaf("w:iCs");
    if (style.strike)
        xml.leaf("w:strike");
    xml.leaf("w:color", {{"w:val", hexColor(style.color)}});
    // m_charScale is set by exactPage around each line and is 100 everywhere else, where no
    // element is needed.
    if (m_charScale != 100)
        xml.leaf("w:w", {{"w:val", std::to_string(m_charScale)}});
    // Counted in half points, positive for raised text: a rise of 3.2 gives 6. A shift under a
    // quarter of a point rounds to 0 and is left out.
    if (const int rise = int(std::lround(style.rise * 2)))
        xml.leaf("w:position", {{"w:val", std::to_string(rise)}});
    const std::string size = std::to_string(halfPoints(style.size));
    xml.leaf("w:sz", {{"w:val", size}}).leaf("w:szCs", {{"w:val", size}});
    // Linked text is underlined even when its own style is not, which is why callers that drop a
    // link clear style.link as well.
    if (style.underline || !style.link.empty())
        xml.leaf("w:u", {{"w:val", "single"}});
    if (rtl)
        xml.leaf("w:rtl");
    xml.close();
}

// Writes text as one run, or, with pageField, as runs split around each PageNumberMark with a PAGE
// field in place of the mark. "Page ", mark, " of 9" becomes a run, a field and a second run, all
// with the same style.
void DocxWriter::run(XmlWriter &xml, const TextStyle &style, const std::string &text, bool pageField)
{
    // Right-to-left scripts take the complex-script font, size and style, set alike.
    const bool rtl = hasRightToLeft(text);
    size_t start = 0;
    while (true) {
        // Without pageField no mark is looked for: mark stays npos, the whole text is one piece
        // and the loop runs once.
        const size_t mark = pageField ? text.find(PageNumberMark, start) : std::string::npos;
        const std::string_view piece = std::string_view(text).substr(start, mark == std::string::npos ? std::string::npos : mark - start);
        if (!piece.empty()) {
            xml.open("w:r");
            runProperties(xml, style, rtl);
            textContent(xml, piece);
            xml.close();
        }
        if (mark == std::string::npos)
            break;
        // The page's number as a field, its last result the number the PDF showed.
        xml.open("w:fldSimple").attr("w:instr", " PAGE ").open("w:r");
        // The field holds digits alone, so it is not marked right-to-left even when the text
        // around it is.
        runProperties(xml, style, false);
        xml.open("w:t").text(std::to_string(m_fieldResult)).close();
        xml.close().close();
        // Skips the mark itself. When it was the last thing in the text, the next pass has an
        // empty piece and writes no run.
        start = mark + PageNumberMark.size();
    }
}

void DocxWriter::runs(XmlWriter &xml, const std::vector<Run> &runs, bool pageField)
{
    for (const Run &r : runs) {
        if (r.style.link.empty()) {
            run(xml, r.style, r.text, pageField);
            continue;
        }
        // One relationship serves every run with the same address. The empty string is a
        // placeholder, filled only when the address is new, so a repeated link adds no second
        // entry.
        auto [it, added] = m_links.emplace(r.style.link, std::string());
        if (added)
            it->second = relationship("hyperlink", r.style.link, true);
        xml.open("w:hyperlink").attr("r:id", it->second);
        // Page fields are off here. Nothing is lost by that, since finish() clears the links of
        // header and footer lines and they take the branch above.
        run(xml, r.style, r.text, false);
        xml.close();
    }
}

void DocxWriter::paragraph(XmlWriter &xml, const Paragraph &p, const Layout &layout, bool pageField)
{
    // Header and footer lines are kept away from m_lists, so they neither take a number nor affect
    // the lists of the body. Every other paragraph passes through listOf in document order; 0
    // means it is in no list.
    const int list = pageField ? 0 : m_lists.listOf(p);
    xml.open("w:p").open("w:pPr");
    // The order of these elements is the schema's.
    if (p.headingLevel > 0) {
        // The id has to match a style that stylesPart declares, which it does for headings 1 to 3.
        xml.leaf("w:pStyle", {{"w:val", "Heading" + std::to_string(p.headingLevel)}});
        // Keeps the heading on the same page as the paragraph after it.
        xml.leaf("w:keepNext");
    }
    if (layout.frame) {
        const Rect &f = *layout.frame;
        // Position is measured from the page's corner, not the margins, in twips: x0 of 72 points
        // gives 1440. The width is at least 20 twips, one point. No height is given, so the frame
        // takes that of its text.
        xml.leaf("w:framePr", {{"w:w", std::to_string(std::max(20LL, twips(f.width())))},
                               {"w:hSpace", "0"}, {"w:vSpace", "0"}, {"w:wrap", "through"},
                               {"w:vAnchor", "page"}, {"w:hAnchor", "page"},
                               {"w:x", std::to_string(twips(f.x0))}, {"w:y", std::to_string(twips(f.y0))}});
    }
    // The document has single-level lists only, hence level 0; the numId is the list's number as
    // numberingPart writes it.
    if (list > 0) {
        xml.open("w:numPr");
        xml.leaf("w:ilvl", {{"w:val", "0"}});
        xml.leaf("w:numId", {{"w:val", std::to_string(list)}});
        xml.close();
    }
    if (p.rtl)
        xml.leaf("w:bidi");
    if (layout.before > 0 || layout.after > 0)
        xml.leaf("w:spacing", {{"w:before", std::to_string(twips(layout.before))},
                               {"w:after", std::to_string(twips(layout.after))}});
    // A paragraph's own indent takes precedence over one set by its list level, so list items are
    // written without it.
    if (layout.indent > 0 && list == 0)
        xml.leaf("w:ind", {{"w:left", std::to_string(twips(layout.indent))}});
    // A right-to-left paragraph starts on the right, as the page shows it, without being told.
    switch (p.align) {
    case Align::Centre: xml.leaf("w:jc", {{"w:val", "center"}}); break;
    case Align::Justify: xml.leaf("w:jc", {{"w:val", "both"}}); break;
    case Align::Right:
        if (!p.rtl)
            xml.leaf("w:jc", {{"w:val", "right"}});
        break;
    case Align::Left: break;
    }
    xml.close(); // pPr
    runs(xml, p.runs, pageField);
    xml.close();
}

std::string DocxWriter::addPicture(const Image &image)
{
    // The counter goes up before use, so names start at image1 and m_pictures afterwards is the
    // number of this picture; drawing() relies on that. An image placed twice is stored twice.
    const std::string name = "image" + std::to_string(++m_pictures) + (image.kind == ImageKind::Png ? ".png" : ".jpeg");
    m_zip.add("word/media/" + name, image.data, false);
    // The target is relative to word/document.xml, so it lacks the "word/" that the path in the
    // package has.
    return relationship("image", "media/" + name, false);
}

// Opens the run of a drawing anchored to the page at `box`, up to its graphic.
void DocxWriter::anchorStart(XmlWriter &xml, const Rect &box, bool behind, const std::string &name)
{
    // The drawing's id and its stacking height are the same counter, so the order of calls decides
    // what covers what.
    const std::string id = std::to_string(++m_drawings);
    // These three elements are still open on return: the caller adds its a:graphic and then closes
    // anchor, drawing and run.
    xml.open("w:r").open("w:drawing").open("wp:anchor");
    for (const char *side : {"distT", "distB", "distL", "distR"})
        xml.attr(side, "0");
    // Later drawings stand over earlier ones, as the page paints them.
    xml.attr("simplePos", "0").attr("relativeHeight", id).attr("behindDoc", behind ? "1" : "0");
    xml.attr("locked", "0").attr("layoutInCell", "1").attr("allowOverlap", "1");
    xml.leaf("wp:simplePos", {{"x", "0"}, {"y", "0"}});
    // Offsets are rounded directly instead of through emu(), whose floor of 1 would shift a box at
    // 0 and lose negative positions of a box that starts off the page.
    xml.open("wp:positionH")
        .attr("relativeFrom", "page")
        .open("wp:posOffset")
        .text(std::to_string(std::llround(box.x0 * EmuPerPoint)))
        .close()
        .close();
    xml.open("wp:positionV")
        .attr("relativeFrom", "page")
        .open("wp:posOffset")
        .text(std::to_string(std::llround(box.y0 * EmuPerPoint)))
        .close()
        .close();
    // extent() rather than emu(), so that a line keeps a true zero across.
    xml.leaf("wp:extent", {{"cx", extent(box.width())}, {"cy", extent(box.height())}});
    xml.leaf("wp:effectExtent", {{"l", "0"}, {"t", "0"}, {"r", "0"}, {"b", "0"}});
    xml.leaf("wp:wrapNone");
    xml.leaf("wp:docPr", {{"id", id}, {"name", name + " " + id}});
}

void DocxWriter::drawing(XmlWriter &xml, const Image &image, const Rect &box, bool anchored, bool behind)
{
    // Comes first because it advances m_pictures, which number reads below.
    const std::string rel = addPicture(image);
    const std::string cx = std::to_string(emu(box.width())), cy = std::to_string(emu(box.height()));
    const std::string number = std::to_string(m_pictures);
    if (anchored) {
        anchorStart(xml, box, behind, "Picture");
    } else {
        // The inline form leaves the same three levels open as anchorStart does, so the closing
        // calls at the end serve both. It takes only its size from the box; the position is that
        // of the paragraph.
        xml.open("w:r").open("w:drawing").open("wp:inline");
        for (const char *side : {"distT", "distB", "distL", "distR"})
            xml.attr(side, "0");
        xml.leaf("wp:extent", {{"cx", cx}, {"cy", cy}});
        // anchorStart advances m_drawings for anchored pictures, so it is advanced here only for
        // inline ones and each drawing gets one id.
        xml.leaf("wp:docPr", {{"id", std::to_string(++m_drawings)}, {"name", "Picture " + number}});
    }
    xml.open("a:graphic").attr("xmlns:a", "http://schemas.openxmlformats.org/drawingml/2006/main");
    xml.open("a:graphicData").attr("uri", "http://schemas.openxmlformats.org/drawingml/2006/picture");
    xml.open("pic:pic").attr("xmlns:pic", "http://schemas.openxmlformats.org/drawingml/2006/picture");
    xml.open("pic:nvPicPr").leaf("pic:cNvPr", {{"id", number}, {"name", "Picture " + number}}).leaf("pic:cNvPicPr").close();
    xml.open("pic:blipFill").leaf("a:blip", {{"r:embed", rel}});
    xml.open("a:stretch").leaf("a:fillRect").close().close();
    xml.open("pic:spPr").open("a:xfrm").leaf("a:off", {{"x", "0"}, {"y", "0"}}).leaf("a:ext", {{"cx", cx}, {"cy", cy}}).close();
    xml.open("a:prstGeom").attr("prst", "rect").leaf("a:avLst").close().close();
    xml.close().close().close(); // pic, graphicData, graphic
    xml.close().close().close(); // anchor or inline, drawing, r
}

// A line or a filled rectangle without an outline, anchored to the page behind the text;
// strokes stay strokes, which readers draw at least a pixel wide, as the PDF's viewers do.
void DocxWriter::shape(XmlWriter &xml, const Shape &shape)
{
    // A filled shape has no stroke width; its 0 is not read, since line.width is used only in the
    // stroke branch below.
    StrokeLine line = shape.stroke ? strokeLine(shape) : StrokeLine{shape.box, 0};
    // A line down the page is a line across turned a quarter about its middle: LibreOffice
    // turns some lines of no width a quarter of its own.
    const bool down = shape.stroke && line.along.height() > line.along.width();
    if (down) {
        const Rect &a = line.along;
        // A line at x 100 from y 50 to 150 has its middle at 100 and a half length of 50, so it
        // becomes a level line from x 50 to 150 at y 100. The quarter turn below stands it up
        // again in its old place. The three values are taken before the assignment because a
        // refers to line.along itself.
        const float x = a.x0, middle = (a.y0 + a.y1) / 2, half = a.height() / 2;
        line.along = {x - half, middle, x + half, middle};
    }
    anchorStart(xml, line.along, true, "Shape");
    const std::string cx = extent(line.along.width()), cy = extent(line.along.height());
    xml.open("a:graphic").attr("xmlns:a", "http://schemas.openxmlformats.org/drawingml/2006/main");
    xml.open("a:graphicData")
        .attr("uri", "http://schemas.microsoft.com/office/word/2010/wordprocessingShape");
    xml.open("wps:wsp").attr("xmlns:wps",
                             "http://schemas.microsoft.com/office/word/2010/wordprocessingShape");
    xml.leaf("wps:cNvSpPr");
    xml.open("wps:spPr").open("a:xfrm");
    // DrawingML angles are in 60000ths of a degree, so this is 90 degrees.
    if (down)
        xml.attr("rot", "5400000");
    xml.leaf("a:off", {{"x", "0"}, {"y", "0"}}).leaf("a:ext", {{"cx", cx}, {"cy", cy}}).close();
    xml.open("a:prstGeom").attr("prst", shape.stroke ? "line" : "rect").leaf("a:avLst").close();
    const std::string color = hexColor(shape.color);
    if (shape.stroke) {
        xml.leaf("a:noFill");
        // Through emu() a stroke of no width still gets 1 unit.
        xml.open("a:ln").attr("w", std::to_string(emu(line.width))).attr("cap", "flat");
        xml.open("a:solidFill").leaf("a:srgbClr", {{"val", color}}).close().close();
    } else {
        xml.open("a:solidFill").leaf("a:srgbClr", {{"val", color}}).close();
        xml.open("a:ln").leaf("a:noFill").close();
    }
    xml.close(); // spPr
    xml.leaf("wps:bodyPr");
    xml.close().close().close(); // wsp, graphicData, graphic
    xml.close().close().close(); // anchor, drawing, r
}

void DocxWriter::pictureParagraph(const Image &image, const Rect &box, const Layout &layout, bool centred)
{
    Paragraph p;
    p.align = centred ? Align::Centre : Align::Left;
    // The result is dropped: the call is there so that m_lists meets the picture in document
    // order, as a paragraph without text. table() does the same.
    m_lists.listOf(p);
    m_body.open("w:p").open("w:pPr");
    if (layout.before > 0)
        m_body.leaf("w:spacing", {{"w:before", std::to_string(twips(layout.before))}});
    if (layout.indent > 0)
        m_body.leaf("w:ind", {{"w:left", std::to_string(twips(layout.indent))}});
    if (centred)
        m_body.leaf("w:jc", {{"w:val", "center"}});
    m_body.close();
    // Written after w:pPr is closed, since the properties have to come first in a paragraph.
    drawing(m_body, image, box, false, false);
    m_body.close();
    m_bodyEndsInTable = false;
}

// A paragraph of a tiny line that only holds a place: space of a given height, a section's end.
void DocxWriter::spacer(float height)
{
    m_body.open("w:p").open("w:pPr");
    // The exact rule fixes the line's height whatever the font: 12.5 points give 250 twips, and
    // anything under one point is raised to 20.
    m_body.leaf("w:spacing", {{"w:before", "0"}, {"w:after", "0"},
                              {"w:line", std::to_string(std::max(20LL, twips(height)))}, {"w:lineRule", "exact"}});
    m_body.open("w:rPr").leaf("w:sz", {{"w:val", "2"}}).close();
    m_body.close().close();
    m_bodyEndsInTable = false;
}

void DocxWriter::table(const GridTable &t, float indent)
{
    // Two tables in a row would be one to a reader.
    if (m_bodyEndsInTable)
        spacer(1);
    docxTable(m_body, t, indent, [this](XmlWriter &xml, const GridCell &cell) {
        // Works on a copy of the cell's style. The link is cleared because this path writes no
        // w:hyperlink, and runProperties would otherwise still underline the text.
        TextStyle style = cell.style;
        style.bold = style.bold || cell.bold;
        style.link.clear();
        run(xml, style, cell.text, false);
    });
    m_bodyEndsInTable = true;
    Paragraph none;
    m_lists.listOf(none);
}

void DocxWriter::sectionProperties(XmlWriter &xml, const Geometry &g, bool running)
{
    xml.open("w:sectPr");
    // The references name ids that exist only once finish() has added the header and footer parts,
    // so a section with running set has to be written after them. The schema puts them ahead of
    // the page size.
    if (running && m_hasHeader)
        xml.leaf("w:headerReference", {{"w:type", "default"}, {"r:id", "rIdHeader"}});
    if (running && m_hasFooter)
        xml.leaf("w:footerReference", {{"w:type", "default"}, {"r:id", "rIdFooter"}});
    xml.open("w:pgSz").attr("w:w", twips(g.width)).attr("w:h", twips(g.height));
    // Width and height are already those of the page as shown; the attribute only states the
    // orientation.
    if (g.width > g.height)
        xml.attr("w:orient", "landscape");
    xml.close();
    xml.leaf("w:pgMar", {{"w:top", std::to_string(twips(g.margins.top))},
                         {"w:right", std::to_string(twips(g.margins.right))},
                         {"w:bottom", std::to_string(twips(g.margins.bottom))},
                         {"w:left", std::to_string(twips(g.margins.left))},
                         {"w:header", "720"}, {"w:footer", "720"}, {"w:gutter", "0"}});
    xml.close();
}

// Continuous and Exact: every page is a section; a section's properties stand in its last
// paragraph, so the page before is closed when the next one starts.
void DocxWriter::sectionStart(const Page &page)
{
    // The first page has no section before it to close, and the last page's section is closed by
    // finish() as the body's own properties.
    if (m_openSection) {
        // One point high, so that it hardly adds to the page it ends. No section type is written,
        // and the default starts the next section on a new page.
        m_body.open("w:p").open("w:pPr");
        m_body.leaf("w:spacing", {{"w:before", "0"}, {"w:after", "0"}, {"w:line", "20"}, {"w:lineRule", "exact"}});
        m_body.open("w:rPr").leaf("w:sz", {{"w:val", "2"}}).close();
        sectionProperties(m_body, *m_openSection, false);
        m_body.close().close();
        // The closing paragraph also separates a table at the end of one page from a table at the
        // start of the next.
        m_bodyEndsInTable = false;
    }
    m_openSection = geometryOf(page);
}

void DocxWriter::addPage(const LaidOutPage &page)
{
    // Only the first page's size and margins are kept: a Flowing document has a single section and
    // takes its geometry from here.
    if (!m_documentGeometry)
        m_documentGeometry = geometryOf(page.page);
    WordDocumentWriter::addPage(page);
}

void DocxWriter::flowingParagraph(const Paragraph &p)
{
    Layout layout;
    // Half the paragraph's size as space below: size 12 gives 6 points, written as 120 twips.
    layout.after = p.size * 0.5f;
    paragraph(m_body, p, layout);
    m_bodyEndsInTable = false;
}

void DocxWriter::flowingTable(const GridTable &t)
{
    table(t, 0);
}

void DocxWriter::flowingPicture(const Block &b)
{
    // The picture's box gives only its size here; where it stood on the page is given up for a
    // centred paragraph.
    pictureParagraph(b.image, b.bbox, {}, true);
}

void DocxWriter::continuousParagraph(const Paragraph &p, const Placement &place)
{
    paragraph(m_body, p, placed(place));
    m_bodyEndsInTable = false;
}

void DocxWriter::continuousTable(const GridTable &t, const Placement &place)
{
    // A table has no space-before setting, so the gap becomes a paragraph of that height. spacer()
    // also clears m_bodyEndsInTable, so table() does not add a second separator.
    if (place.before > 0)
        spacer(place.before);
    table(t, place.indent);
}

void DocxWriter::continuousPicture(const Block &b, const Placement &place)
{
    pictureParagraph(b.image, b.bbox, placed(place), false);
}

void DocxWriter::exactPage(const Page &page)
{
    sectionStart(page);
    std::vector<const Block *> pictures;
    for (const Block &block : page.blocks) {
        if (block.kind == Block::Picture) {
            // Pictures are held back until the text is written. The pointers lead into
            // page.blocks, which outlives this call.
            pictures.push_back(&block);
            continue;
        }
        for (const ExactLine &line : exactLines(block.text, page.width)) {
            Layout layout;
            Rect frame = line.frame;
            // The frame starts where the line does but takes the line's own width as its right
            // edge.
            frame.x1 = frame.x0 + line.width;
            layout.frame = frame;
            // Passed to runProperties through the member and put back to 100 right after, or the
            // scaling would spread to later text.
            m_charScale = line.charScale;
            paragraph(m_body, line.paragraph, layout);
            m_charScale = 100;
        }
    }
    // The page's drawing behind the text and its pictures, anchored to the page where the PDF
    // has them.
    m_body.open("w:p").open("w:pPr");
    m_body.leaf("w:spacing", {{"w:before", "0"}, {"w:after", "0"}, {"w:line", "20"}, {"w:lineRule", "exact"}});
    m_body.open("w:rPr").leaf("w:sz", {{"w:val", "2"}}).close();
    m_body.close();
    // The order sets the stack, since each drawing gets a higher number than the last: background,
    // then shapes, then pictures. The first two go behind the text, the pictures in front of it.
    if (!page.background.data.empty())
        drawing(m_body, page.background, page.backgroundBox, true, true);
    for (const Shape &s : page.shapes)
        shape(m_body, s);
    for (const Block *b : pictures)
        drawing(m_body, b->image, b->bbox, true, false);
    m_body.close();
    m_bodyEndsInTable = false;
}

void DocxWriter::finish()
{
    // Comes before m_body is read, so that whatever it still writes is part of the document.
    finishFlowing();
    if (m_bodyEndsInTable)
        spacer(1); // a body does not end in a table

    // Header and footer: the running lines, their page numbers as fields.
    for (int edge = 0; edge < 2; ++edge) {
        const std::optional<Paragraph> &p = m_running.running(edge);
        // Only Flowing has header and footer parts.
        if (m_layout != WordLayout::Flowing || !p)
            continue;
        XmlWriter part;
        part.open(edge == 0 ? "w:hdr" : "w:ftr");
        wordNamespaces(part);
        // Set before paragraph(), which reaches run(), where the number is written as the field's
        // result.
        m_fieldResult = m_running.runningPage(edge);
        Paragraph running = *p;
        for (Run &r : running.runs)
            r.style.link.clear(); // a link would need the part's own relationships
        paragraph(part, running, {}, true);
        part.close();
        const std::string name = edge == 0 ? "header1.xml" : "footer1.xml";
        m_zip.add("word/" + name, part.document(), true);
        // The ids are fixed because sectionProperties refers to them by name.
        m_relationships.push_back({edge == 0 ? "rIdHeader" : "rIdFooter", edge == 0 ? "header" : "footer", name, false});
        (edge == 0 ? m_hasHeader : m_hasFooter) = true;
    }

    XmlWriter document;
    document.open("w:document");
    wordNamespaces(document);
    document.open("w:body").append(m_body);
    // A4 in points without margins, used when no page was added.
    const Geometry none{595.3f, 841.9f, {}};
    // The last section's properties have to be the final child of w:body, so they follow the
    // appended content.
    if (m_layout == WordLayout::Flowing)
        sectionProperties(document, m_documentGeometry.value_or(none), true);
    else
        sectionProperties(document, m_openSection.value_or(none), false);
    document.close().close();
    // The body writer is empty from here on, so a second finish() would have no text to write.
    m_body = XmlWriter();
    m_zip.add("word/document.xml", document.document(), true);

    // With no text written, a default style is sent through fontName so that the default font has
    // a name and the font table one entry.
    if (m_firstFont.empty())
        fontName(TextStyle{});
    // Gathered only now, because both the body and the header and footer add fonts through
    // fontName.
    std::vector<DocxFont> fonts;
    for (const auto &[name, rest] : m_fonts)
        fonts.push_back({name, rest.first, FontClass(rest.second)});
    m_zip.add("word/styles.xml", stylesPart(m_firstFont), true);
    m_zip.add("word/fontTable.xml", fontTablePart(fonts), true);
    m_relationships.push_back({"rIdStyles", "styles", "styles.xml", false});
    m_relationships.push_back({"rIdFonts", "fontTable", "fontTable.xml", false});
    if (!m_lists.lists().empty()) {
        m_zip.add("word/numbering.xml", numberingPart(m_lists.lists()), true);
        m_relationships.push_back({"rIdNumbering", "numbering", "numbering.xml", false});
    }
    // Has to follow the last push_back to m_relationships: an entry added later would not be in
    // the package.
    m_zip.add("word/_rels/document.xml.rels", relationshipsPart(m_relationships), true);
    m_zip.add("_rels/.rels", relationshipsPart({{"rId1", "officeDocument", "word/document.xml", false}}), true);
    // The flags have to agree with the parts actually written, so numbering uses the same test as
    // the block that adds numbering.xml.
    m_zip.add("[Content_Types].xml", contentTypesPart(m_hasHeader, m_hasFooter, !m_lists.lists().empty()), true);
    m_zip.finish();
}

} // namespace conv::doc
