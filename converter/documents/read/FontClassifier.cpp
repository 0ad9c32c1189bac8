/*
 * Sorts PDF font names into symbol, mono, serif and sans by looking for known fragments in them,
 * reads bold and italic the same way, and picks the family a document should name. Names are first
 * squeezed to lowercase letters and digits, so that one fragment matches however the name is
 * punctuated. The lists are tried in a fixed order and the first hit wins, so moving a test
 * changes results. documentFont() turns family and class into a family name, and documentAscent()
 * looks such a name up by its beginning.
 */
#include "FontClassifier.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace conv::doc {

namespace {

// "Times New Roman,Bold" becomes "timesnewromanbold". A name without letters or digits comes out
// empty and matches no list.
std::string squeezed(std::string_view name)
{
    std::string s;
    // Taken as unsigned char because std::isalnum() has undefined behaviour for negative values,
    // which bytes above 127 can be as plain char.
    for (unsigned char c : name)
        if (std::isalnum(c))
            s += char(std::tolower(c));
    return s;
}

// The words must be given already squeezed: one with a capital or a hyphen could not match.
bool hasAny(const std::string &name, std::initializer_list<const char *> words)
{
    return std::any_of(words.begin(), words.end(), [&](const char *w) { return name.find(w) != std::string::npos; });
}

bool startsWithAny(const std::string &name, std::initializer_list<const char *> words)
{
    // rfind() from position 0 can match only at the start, so this is a prefix test.
    return std::any_of(words.begin(), words.end(), [&](const char *w) { return name.rfind(w, 0) == 0; });
}

} // namespace

FontClass classifyFont(std::string_view pdfName, bool serifFlag, bool monoFlag)
{
    // A subset tag is six characters and a plus: "ABCDEF+Arial" is read as "Arial". A name of
    // seven characters or fewer is kept whole, so the tag's removal cannot leave nothing.
    std::string name = squeezed(pdfName.substr(pdfName.size() > 7 && pdfName[6] == '+' ? 7 : 0));
    // Symbol fonts go first because their names can also hold a text family's fragment: "Segoe UI
    // Symbol" would be sans by "segoe". TeX's short names are tested only as prefixes, since so
    // few letters could turn up inside other names.
    if (hasAny(name, {"symbol", "dingbat", "wingding", "webding", "zapfding", "fontawesome", "marlett"})
        || startsWithAny(name, {"cmsy", "cmex", "msam", "msbm", "lmsy", "lmex", "stmary", "wasy"}))
        return FontClass::Symbol;
    // Must come before the sans test: "DejaVuSansMono" contains "sans" too.
    if (hasAny(name, {"mono", "courier", "consol", "typewriter", "inconsolata", "menlo", "fixedsys",
                      "lucidaconsole", "andale", "ocr"})
        || startsWithAny(name, {"cmtt", "lmtt", "sfmono", "sftt"}))
        return FontClass::Mono;
    // Must come before the serif test: "CenturyGothic" also holds "century". Families with both
    // kinds are sorted out in the return: "NotoSerif" matches "noto" but has "serif" without
    // "sans", so it is serif, while "SansSerif" stays sans.
    if (hasAny(name, {"sans", "helvet", "arial", "calibri", "verdana", "tahoma", "segoe", "trebuchet",
                      "gothic", "futura", "frutiger", "univers", "myriad", "lucidagrande", "gillsans",
                      "optima", "candara", "corbel", "franklin", "roboto", "opensans", "lato", "ubuntu",
                      "vegur", "carlito", "heros", "adventor", "avantgarde", "source", "fira", "noto"})
        || startsWithAny(name, {"cmss", "lmss", "sfss", "sfsx", "sfsi"}))
        return hasAny(name, {"serif"}) && !hasAny(name, {"sans"}) ? FontClass::Serif : FontClass::Sans;
    if (hasAny(name, {"times", "roman", "serif", "georgia", "garamond", "palatino", "palladio", "cambria",
                      "caladea", "book", "minion", "century", "schlbk", "caslon", "baskerville", "bodoni",
                      "utopia", "charter", "termes", "pagella", "bonum", "schola", "libertine",
                      "constantia", "cochin", "didot", "perpetua", "rockwell", "chancery", "chorus"})
        || startsWithAny(name, {"cmr", "cmbx", "cmti", "cmsl", "cmmi", "cmcsc", "cmb1", "lmr", "sfrm", "sfbx", "sfti",
                                "sfsl", "sfbi", "sfcc", "nimbusrom", "ptm", "ppl", "pbk"}))
        return FontClass::Serif;
    // The flags count only when no list matched; with both set, mono wins.
    if (monoFlag)
        return FontClass::Mono;
    return serifFlag ? FontClass::Serif : FontClass::Sans;
}

// Reads the flags stored in the style, not the name, with the same precedence as classifyFont():
// symbol, then mono, then serif.
FontClass fontClass(const TextStyle &style)
{
    return style.symbol ? FontClass::Symbol : style.mono ? FontClass::Mono : style.serif ? FontClass::Serif : FontClass::Sans;
}

NamedStyle namedStyle(std::string_view pdfName)
{
    pdfName = pdfName.substr(pdfName.size() > 7 && pdfName[6] == '+' ? 7 : 0);
    const std::string name = squeezed(pdfName);
    // Searched in the unsqueezed name, since squeezing removes the hyphen or comma that separates
    // the style. Short hints such as a final "it" are tested only in this part, where a family
    // name cannot trigger them.
    const size_t cut = pdfName.find_first_of("-,");
    const std::string style = cut == std::string_view::npos ? std::string() : squeezed(pdfName.substr(cut + 1));
    NamedStyle s;
    // TeX's fonts say it in their short names: CMBX10 bold, CMTI10 italic, SFBI1000 both.
    s.bold = hasAny(name, {"bold", "black", "heavy", "demi"})
             || (hasAny(style, {"medi"}) && !hasAny(style, {"medium"}))
             || startsWithAny(name, {"cmbx", "cmb1", "cmmib", "cmbsy", "lmbx", "sfbx", "sfbi", "sfsx"});
    s.italic = hasAny(name, {"italic", "oblique", "slant", "kursiv"}) || hasAny(style, {"ital"})
               || (style.size() >= 2 && style.compare(style.size() - 2, 2, "it") == 0)
               || startsWithAny(name, {"cmti", "cmsl", "cmmi", "cmbxti", "cmbxsl", "sfti", "sfsl", "sfbi", "sfsi"});
    return s;
}

FontChoice documentFont(const std::string &family, FontClass cls)
{
    // The names both Word and LibreOffice resolve: Windows' own fonts, which LibreOffice maps to
    // its metric-compatible families (named as the second choice). Any other family, which a
    // reader may not have, is named by the one of its class: a reader ignores a second choice
    // and lays the text out in whatever it has, often of another class and width.
    struct Mapping {
        // Compared with a squeezed name by startsWithAny(), so an entry with spaces or capitals
        // would not match.
        std::initializer_list<const char *> names; // squeezed family names (prefixes)
        const char *family;
        const char *alternative;
    };
    static const std::array<Mapping, 3> mappings{{
        {{"arialnarrow", "helveticanarrow", "nimbussansnarrow", "nimbussannarrow", "liberationsansnarrow"},
         "Arial Narrow", "Liberation Sans Narrow"},
        {{"calibri", "carlito"}, "Calibri", "Carlito"},
        {{"cambria", "caladea"}, "Cambria", "Caladea"},
    }};
    const std::string name = squeezed(family);
    // Only these families keep their identity. Plain Arial needs no entry, as it reaches the same
    // name through its class.
    for (const Mapping &m : mappings)
        if (startsWithAny(name, m.names))
            return {m.family, m.alternative};
    switch (cls) {
    case FontClass::Serif: return {"Times New Roman", "Liberation Serif"};
    case FontClass::Mono: return {"Courier New", "Liberation Mono"};
    case FontClass::Symbol: return {family, ""}; // never a text font for symbols
    case FontClass::Sans: break;
    }
    return {"Arial", "Liberation Sans"};
}

// The match is by prefix and case-sensitive: "Arial Narrow" takes Arial's 0.905. A family not
// listed, such as a symbol font's own name, gets 0.9.
float documentAscent(const std::string &family)
{
    static const std::pair<const char *, float> ascents[] = {
        {"Arial", 0.905f},   {"Times New Roman", 0.891f}, {"Courier New", 0.833f},
        {"Calibri", 0.952f}, {"Cambria", 0.9f},
    };
    for (const auto &[prefix, ascent] : ascents)
        if (family.rfind(prefix, 0) == 0)
            return ascent;
    return 0.9f;
}

} // namespace conv::doc
