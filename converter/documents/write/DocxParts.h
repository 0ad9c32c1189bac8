#pragma once
#include "read/FontClassifier.h"
#include "WordPages.h"
#include "XmlWriter.h"

#include <string>
#include <vector>

// The parts of a Word package beside the document's body: content types, relationships,
// styles, fonts and list numbering.
namespace conv::doc {

// The namespace declarations of WordprocessingML, for the root element of a part.
void wordNamespaces(XmlWriter &xml);

struct DocxRelationship {
    std::string id;
    std::string type;   // the last word of the relationship type ("image", "hyperlink")
    std::string target; // a part's path relative to the source part, or an address
    bool external = false;
};
std::string relationshipsPart(const std::vector<DocxRelationship> &relationships);

std::string contentTypesPart(bool header, bool footer, bool numbering);

// Normal text in `defaultFont`, no space between paragraphs but what they set; headings 1 to 3.
std::string stylesPart(const std::string &defaultFont);

struct DocxFont {
    std::string name;
    std::string alternative; // second choice, or ""
    FontClass cls;
};
std::string fontTablePart(const std::vector<DocxFont> &fonts);

// One list per entry, list N as numId N.
std::string numberingPart(const std::vector<ListNumbering::List> &lists);

} // namespace conv::doc
