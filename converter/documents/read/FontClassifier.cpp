#include "FontClassifier.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace conv::doc {

namespace {

std::string squeezed(std::string_view name)
{
    std::string s;
    for (unsigned char c : name)
        if (std::isalnum(c))
            s += char(std::tolower(c));
    return s;
}

bool hasAny(const std::string &name, std::initializer_list<const char *> words)
{
    return std::any_of(words.begin(), words.end(), [&](const char *w) { return name.find(w) != std::string::npos; });
}

bool startsWithAny(const std::string &name, std::initializer_list<const char *> words)
{
    return std::any_of(words.begin(), words.end(), [&](const char *w) { return name.rfind(w, 0) == 0; });
}

} // namespace

FontClass classifyFont(std::string_view pdfName, bool serifFlag, bool monoFlag)
{
    std::string name = squeezed(pdfName.substr(pdfName.size() > 7 && pdfName[6] == '+' ? 7 : 0));
    if (hasAny(name, {"symbol", "dingbat", "wingding", "webding", "zapfding", "fontawesome", "marlett"})
        || startsWithAny(name, {"cmsy", "cmex", "msam", "msbm", "lmsy", "lmex", "stmary", "wasy"}))
        return FontClass::Symbol;
    if (hasAny(name, {"mono", "courier", "consol", "typewriter", "inconsolata", "menlo", "fixedsys",
                      "lucidaconsole", "andale", "ocr"})
        || startsWithAny(name, {"cmtt", "lmtt", "sfmono"}))
        return FontClass::Mono;
    if (hasAny(name, {"sans", "helvet", "arial", "calibri", "verdana", "tahoma", "segoe", "trebuchet",
                      "gothic", "futura", "frutiger", "univers", "myriad", "lucidagrande", "gillsans",
                      "optima", "candara", "corbel", "franklin", "roboto", "opensans", "lato", "ubuntu",
                      "vegur", "carlito", "heros", "adventor", "avantgarde", "source", "fira", "noto"})
        || startsWithAny(name, {"cmss", "lmss"}))
        return hasAny(name, {"serif"}) && !hasAny(name, {"sans"}) ? FontClass::Serif : FontClass::Sans;
    if (hasAny(name, {"times", "roman", "serif", "georgia", "garamond", "palatino", "palladio", "cambria",
                      "caladea", "book", "minion", "century", "schlbk", "caslon", "baskerville", "bodoni",
                      "utopia", "charter", "termes", "pagella", "bonum", "schola", "libertine",
                      "constantia", "cochin", "didot", "perpetua", "rockwell", "chancery", "chorus"})
        || startsWithAny(name, {"cmr", "cmbx", "cmti", "cmsl", "lmr", "nimbusrom", "ptm", "ppl", "pbk"}))
        return FontClass::Serif;
    if (monoFlag)
        return FontClass::Mono;
    return serifFlag ? FontClass::Serif : FontClass::Sans;
}

FontChoice documentFont(const std::string &family, FontClass cls)
{
    struct Mapping {
        std::initializer_list<const char *> names; // squeezed family names (prefixes)
        const char *family;
        const char *alternative;
    };
    static const std::array<Mapping, 14> mappings{{
        {{"arialnarrow", "helveticanarrow", "nimbussansnarrow", "nimbussannarrow", "liberationsansnarrow"},
         "Liberation Sans Narrow", "Arial Narrow"},
        {{"helvetica", "arial", "nimbussans", "nimbussanl", "liberationsans", "freesans", "texgyreheros", "helv"},
         "Liberation Sans", "Arial"},
        {{"timesnewroman", "times", "nimbusroman", "nimbusromno9l", "liberationserif", "freeserif",
          "texgyretermes", "tinos"},
         "Liberation Serif", "Times New Roman"},
        {{"couriernew", "courier", "nimbusmono", "nimbusmonl", "liberationmono", "freemono", "texgyrecursor",
          "cousine"},
         "Liberation Mono", "Courier New"},
        {{"calibri", "carlito"}, "Carlito", "Calibri"},
        {{"cambria", "caladea"}, "Caladea", "Cambria"},
        {{"palatino", "urwpalladio", "palladio", "texgyrepagella", "bookantiqua"}, "TeX Gyre Pagella", "Palatino Linotype"},
        {{"bookman", "urwbookman", "texgyrebonum"}, "TeX Gyre Bonum", "Bookman Old Style"},
        {{"newcenturyschlbk", "centuryschl", "centuryschoolbook", "texgyreschola"}, "TeX Gyre Schola", "Century Schoolbook"},
        {{"avantgarde", "itcavantgarde", "urwgothic", "texgyreadventor"}, "TeX Gyre Adventor", "Century Gothic"},
        {{"zapfchancery", "urwchancery", "texgyrechorus"}, "TeX Gyre Chorus", ""},
        {{"cmr", "lmroman", "cmbx", "cmti", "cmsl"}, "Latin Modern Roman", "Liberation Serif"},
        {{"cmss", "lmsans"}, "Latin Modern Sans", "Liberation Sans"},
        {{"cmtt", "lmmono"}, "Latin Modern Mono", "Liberation Mono"},
    }};
    const std::string name = squeezed(family);
    for (const Mapping &m : mappings)
        if (startsWithAny(name, m.names))
            return {m.family, m.alternative};
    // A name no reader may know: a metric-compatible family of its kind as the second choice,
    // never a symbol font for text.
    switch (cls) {
    case FontClass::Serif: return {family, "Liberation Serif"};
    case FontClass::Mono: return {family, "Liberation Mono"};
    case FontClass::Symbol: return {family, ""};
    case FontClass::Sans: break;
    }
    return {family, "Liberation Sans"};
}

float documentAscent(const std::string &family)
{
    static const std::pair<const char *, float> ascents[] = {
        {"Liberation Sans", 0.905f}, {"Liberation Serif", 0.891f}, {"Liberation Mono", 0.833f},
        {"Carlito", 0.952f},         {"Caladea", 0.9f},            {"Latin Modern", 1.127f},
    };
    for (const auto &[prefix, ascent] : ascents)
        if (family.rfind(prefix, 0) == 0)
            return ascent;
    return 0.9f;
}

} // namespace conv::doc
