/*
 * Decides how two consecutive pieces of text are glued together, without changing either.
 * joinLines() decodes the last character of one and the first of the next from UTF-8, and answers
 * with the bytes to drop from the first's end and whether a space goes between. Code point 0
 * stands for "no character" throughout.
 */
#include "TextJoin.h"

#include <locale>
#include <utility>

namespace conv::doc {

namespace {

// The last code point of a UTF-8 text and its byte length.
std::pair<char32_t, size_t> lastChar(const std::string &s)
{
    if (s.empty())
        return {0, 0};
    // Steps back over continuation bytes (10xxxxxx) to the lead byte. For "é", C3 A9, it stops at
    // C3 and the two-byte case gives 0xE9 with length 2.
    size_t i = s.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80)
        --i;
    const auto *p = reinterpret_cast<const unsigned char *>(s.data()) + i;
    size_t len = s.size() - i;
    char32_t c = 0;
    if (len == 1)
        c = p[0];
    else if (len == 2)
        c = ((p[0] & 0x1F) << 6) | (p[1] & 0x3F);
    else if (len == 3)
        c = ((p[0] & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
    else
        c = ((p[0] & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F);
    return {c, len};
}

char32_t firstChar(const std::string &s)
{
    if (s.empty())
        return 0;
    const auto *p = reinterpret_cast<const unsigned char *>(s.data());
    if (p[0] < 0x80)
        return p[0];
    if ((p[0] & 0xE0) == 0xC0 && s.size() >= 2)
        return ((p[0] & 0x1F) << 6) | (p[1] & 0x3F);
    if ((p[0] & 0xF0) == 0xE0 && s.size() >= 3)
        return ((p[0] & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
    if (s.size() >= 4)
        return ((p[0] & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F);
    return 0;
}

bool isSpace(char32_t c) { return c == ' ' || c == '\t' || c == 0xA0 || c == 0x3000 || (c >= 0x2000 && c <= 0x200B); }
// Letter classes for every script, whatever the process locale is.
const std::ctype<wchar_t> &unicodeClasses()
{
    // Static, so the facet reference returned below stays valid and the locale is built once.
    static const std::locale loc = [] {
        try {
            return std::locale("C.UTF-8");
        } catch (const std::exception &) {
            return std::locale::classic();
        }
    }();
    return std::use_facet<std::ctype<wchar_t>>(loc);
}
bool isLetter(char32_t c) { return c < 0x110000 && unicodeClasses().is(std::ctype_base::alpha, wchar_t(c)); }
bool isLower(char32_t c) { return c < 0x110000 && unicodeClasses().is(std::ctype_base::lower, wchar_t(c)); }

} // namespace

Join joinLines(const std::string &text, const std::string &next)
{
    Join j;
    auto [last, len] = lastChar(text);
    char32_t first = firstChar(next);
    if (last == 0 || first == 0)
        return j;
    // A soft hyphen is dropped whatever follows; dropTail counts bytes, here 2.
    if (last == 0xAD) {
        j.dropTail = len;
        return j;
    }
    if (last == '-' || last == 0x2010) {
        char32_t before = lastChar(text.substr(0, text.size() - len)).first;
        // A hyphen after a space, or alone in the text, is a dash and falls through to the spacing
        // rule. Otherwise "1914-" and "1918" join with the hyphen kept and no space, as do "Jean-"
        // and "Paul".
        if (!isSpace(before) && before != 0) {
            // A word or a range broken at its hyphen stays one piece; the hyphen goes only
            // where it split a word ("exam-" "ple").
            if (isLetter(before) && isLower(first))
                j.dropTail = len;
            return j;
        }
    }
    j.addSpace = !isSpace(last) && !isSpace(first);
    return j;
}

} // namespace conv::doc
