/*
 * Builds the XML parts that stand around the body of a Word document, each function returning one
 * whole part as a string. The functions share no state, but their results have to agree with each
 * other and with the body: style ids, relationship ids, part names and list numbers are matched by
 * text. Within a part, elements are written in the order the WordprocessingML schema fixes, so
 * moving a line can make the part invalid.
 */
#include "DocxParts.h"

namespace conv::doc {

namespace {

const char *const Main = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
const char *const Relationships = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// The type is the middle of the full content type, so "styles" ends up as
// "...wordprocessingml.styles+xml". Part names start with a slash, from the package root.
void override(XmlWriter &xml, const char *part, const char *type)
{
    xml.leaf("Override", {{"PartName", part},
                          {"ContentType", std::string("application/vnd.openxmlformats-officedocument.wordprocessingml.") + type + "+xml"}});
}

// Sizes are in half points, so 36 is 18 pt. The font comes from Normal through basedOn, and the
// paragraph after a heading goes back to Normal.
void headingStyle(XmlWriter &xml, int level, int halfPoints)
{
    const std::string n = std::to_string(level);
    xml.open("w:style").attr("w:type", "paragraph").attr("w:styleId", "Heading" + n);
    xml.leaf("w:name", {{"w:val", "heading " + n}});
    xml.leaf("w:basedOn", {{"w:val", "Normal"}}).leaf("w:next", {{"w:val", "Normal"}}).leaf("w:qFormat");
    // Outline levels count from 0, so Heading1 has level 0. keepNext holds a heading on the page
    // of the paragraph after it.
    xml.open("w:pPr").leaf("w:keepNext").leaf("w:outlineLvl", {{"w:val", std::to_string(level - 1)}}).close();
    xml.open("w:rPr").leaf("w:b").leaf("w:sz", {{"w:val", std::to_string(halfPoints)}}).close();
    xml.close();
}

} // namespace

void wordNamespaces(XmlWriter &xml)
{
    xml.attr("xmlns:w", Main).attr("xmlns:r", Relationships);
    xml.attr("xmlns:wp", "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing");
}

std::string relationshipsPart(const std::vector<DocxRelationship> &relationships)
{
    XmlWriter xml;
    xml.open("Relationships").attr("xmlns", "http://schemas.openxmlformats.org/package/2006/relationships");
    for (const DocxRelationship &r : relationships) {
        // The short type is put after the common prefix: "image" becomes
        // ".../relationships/image".
        xml.open("Relationship").attr("Id", r.id).attr("Type", std::string(Relationships) + "/" + r.type);
        xml.attr("Target", r.target);
        // Without a TargetMode the target is taken as a part inside the package, so a web address
        // needs the mark.
        if (r.external)
            xml.attr("TargetMode", "External");
        xml.close();
    }
    xml.close();
    return xml.document();
}

// The flags must match the parts put in the package, since each adds an entry for a fixed part
// name. Pictures get their type from the extension alone, so they have to be stored as .png or
// .jpeg.
std::string contentTypesPart(bool header, bool footer, bool numbering)
{
    XmlWriter xml;
    xml.open("Types").attr("xmlns", "http://schemas.openxmlformats.org/package/2006/content-types");
    xml.leaf("Default", {{"Extension", "rels"}, {"ContentType", "application/vnd.openxmlformats-package.relationships+xml"}});
    xml.leaf("Default", {{"Extension", "xml"}, {"ContentType", "application/xml"}});
    xml.leaf("Default", {{"Extension", "png"}, {"ContentType", "image/png"}});
    xml.leaf("Default", {{"Extension", "jpeg"}, {"ContentType", "image/jpeg"}});
    override(xml, "/word/document.xml", "document.main");
    override(xml, "/word/styles.xml", "styles");
    override(xml, "/word/fontTable.xml", "fontTable");
    if (numbering)
        override(xml, "/word/numbering.xml", "numbering");
    if (header)
        override(xml, "/word/header1.xml", "header");
    if (footer)
        override(xml, "/word/footer1.xml", "footer");
    xml.close();
    return xml.document();
}

std::string stylesPart(const std::string &defaultFont)
{
    XmlWriter xml;
    xml.open("w:styles").attr("xmlns:w", Main);
    xml.open("w:docDefaults");
    xml.open("w:rPrDefault").open("w:rPr");
    // Word picks a font by script, so all four kinds are set to keep one default throughout.
    xml.leaf("w:rFonts", {{"w:ascii", defaultFont}, {"w:hAnsi", defaultFont}, {"w:eastAsia", defaultFont}, {"w:cs", defaultFont}});
    xml.leaf("w:sz", {{"w:val", "24"}}).leaf("w:szCs", {{"w:val", "24"}});
    xml.close().close();
    xml.open("w:pPrDefault").open("w:pPr");
    // With the "auto" rule the line value is in 240ths of a line, so 240 is single spacing.
    xml.leaf("w:spacing", {{"w:before", "0"}, {"w:after", "0"}, {"w:line", "240"}, {"w:lineRule", "auto"}});
    xml.close().close();
    xml.close(); // docDefaults
    xml.open("w:style").attr("w:type", "paragraph").attr("w:default", "1").attr("w:styleId", "Normal");
    xml.leaf("w:name", {{"w:val", "Normal"}}).leaf("w:qFormat");
    xml.close();
    headingStyle(xml, 1, 36);
    headingStyle(xml, 2, 28);
    // At 12 pt this is the size of normal text, so only the bold sets it apart.
    headingStyle(xml, 3, 24);
    xml.open("w:style").attr("w:type", "table").attr("w:default", "1").attr("w:styleId", "TableNormal");
    xml.leaf("w:name", {{"w:val", "Normal Table"}});
    xml.open("w:tblPr").open("w:tblCellMar");
    xml.leaf("w:top", {{"w:w", "0"}, {"w:type", "dxa"}}).leaf("w:left", {{"w:w", "108"}, {"w:type", "dxa"}});
    xml.leaf("w:bottom", {{"w:w", "0"}, {"w:type", "dxa"}}).leaf("w:right", {{"w:w", "108"}, {"w:type", "dxa"}});
    // These close the cell margins, the table properties and the style; the next close ends
    // w:styles.
    xml.close().close().close();
    xml.close();
    return xml.document();
}

std::string fontTablePart(const std::vector<DocxFont> &fonts)
{
    XmlWriter xml;
    xml.open("w:fonts").attr("xmlns:w", Main);
    for (const DocxFont &f : fonts) {
        xml.open("w:font").attr("w:name", f.name);
        // An alternative equal to the name would offer no second choice, so it is left out like an
        // empty one.
        if (!f.alternative.empty() && f.alternative != f.name)
            xml.leaf("w:altName", {{"w:val", f.alternative}});
        if (f.cls == FontClass::Symbol)
            xml.leaf("w:charset", {{"w:val", "02"}});
        // A class other than these three falls through to "swiss", the sans serif family.
        const char *family = f.cls == FontClass::Symbol ? "auto"
                             : f.cls == FontClass::Mono ? "modern"
                             : f.cls == FontClass::Serif ? "roman"
                                                         : "swiss";
        xml.leaf("w:family", {{"w:val", family}});
        xml.leaf("w:pitch", {{"w:val", f.cls == FontClass::Mono ? "fixed" : "variable"}});
        xml.close();
    }
    xml.close();
    return xml.document();
}

std::string numberingPart(const std::vector<ListNumbering::List> &lists)
{
    XmlWriter xml;
    xml.open("w:numbering").attr("xmlns:w", Main);
    // Each list has a definition of its own, so its count starts from its own number and does not
    // run on from another list. Ids start at 1 because a numId of 0 means no numbering in Word.
    for (size_t i = 0; i < lists.size(); ++i) {
        const bool bullet = lists[i].bullet;
        xml.open("w:abstractNum").attr("w:abstractNumId", (long long)(i + 1));
        xml.leaf("w:multiLevelType", {{"w:val", "singleLevel"}});
        xml.open("w:lvl").attr("w:ilvl", "0");
        xml.leaf("w:start", {{"w:val", std::to_string(lists[i].start)}});
        xml.leaf("w:numFmt", {{"w:val", bullet ? "bullet" : "decimal"}});
        // Word puts the current number in place of %1, so a list starting at 3 shows "3.", then
        // "4.".
        xml.leaf("w:lvlText", {{"w:val", bullet ? "\xE2\x80\xA2" : "%1."}});
        xml.leaf("w:lvlJc", {{"w:val", "left"}});
        // The text stands 18 pt in and the hanging indent takes the marker back by the same
        // amount, to the margin.
        xml.open("w:pPr").leaf("w:ind", {{"w:left", "360"}, {"w:hanging", "360"}}).close();
        xml.close().close();
    }
    // A second loop is needed, as the schema wants all definitions before the first w:num.
    for (size_t i = 0; i < lists.size(); ++i) {
        xml.open("w:num").attr("w:numId", (long long)(i + 1));
        xml.leaf("w:abstractNumId", {{"w:val", std::to_string(i + 1)}});
        xml.close();
    }
    xml.close();
    return xml.document();
}

} // namespace conv::doc
