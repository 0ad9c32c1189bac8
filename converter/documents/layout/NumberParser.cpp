/*
 * Turns printed text into numeric values, and judges from a set of texts whether they write
 * decimals with a dot or a comma. The parser decodes its text to code points, peels off
 * parentheses, percent sign and sign in that order, then checks the remaining digits and marks in
 * one pass. Text that does not fit entirely gives no value rather than a partial one. The detector
 * works on raw bytes and yields the mark the parser needs as its argument, so it has to run first
 * where the convention is unknown. Neither keeps state between calls.
 */
#include "NumberParser.h"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace conv::doc {

namespace {

// Reads one code point; advances i.
char32_t next(std::string_view s, size_t &i)
{
    auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80 || i + 1 >= s.size()) {
        ++i;
        return b;
    }
    if ((b & 0xE0) == 0xC0) {
        char32_t c = ((b & 0x1F) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3F);
        i += 2;
        return c;
    }
    if ((b & 0xF0) == 0xE0 && i + 2 < s.size()) {
        char32_t c = ((b & 0x0F) << 12) | ((static_cast<unsigned char>(s[i + 1]) & 0x3F) << 6)
                     | (static_cast<unsigned char>(s[i + 2]) & 0x3F);
        i += 3;
        return c;
    }
    // Four-byte sequences and stray bytes end here one byte at a time; U+FFFD is no digit, mark or
    // blank, so the parser refuses such text.
    ++i;
    return 0xFFFD;
}

// The no-break, narrow no-break and thin spaces count too, since they may separate thousands as
// well as surround the number.
bool isBlank(char32_t c) { return c == ' ' || c == 0xA0 || c == 0x202F || c == 0x2009; }
bool isDigit(char32_t c) { return c >= '0' && c <= '9'; }

std::u32string decode(std::string_view s)
{
    std::u32string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();)
        out += next(s, i);
    return out;
}

std::u32string_view trim(std::u32string_view s)
{
    size_t a = 0, b = s.size();
    while (a < b && isBlank(s[a]))
        ++a;
    while (b > a && isBlank(s[b - 1]))
        --b;
    return s.substr(a, b - a);
}

} // namespace

std::optional<ParsedNumber> parseNumber(std::string_view text, DecimalMark mark)
{
    // ASCII text without a digit holds no number, and is not decoded (any other byte may decode
    // to one).
    if (std::none_of(text.begin(), text.end(), [](char c) {
            const auto b = static_cast<unsigned char>(c);
            return (b >= '0' && b <= '9') || b >= 0x80;
        }))
        return std::nullopt;
    const std::u32string decoded = decode(text);
    // The view points into `decoded`, which must stay alive and unchanged while `s` is used.
    std::u32string_view s = trim(decoded);
    if (s.empty())
        return std::nullopt;
    ParsedNumber n;
    bool negative = false;
    // Parentheses mean a negative amount. They come off before the percent sign, so "(5%)" gives
    // -0.05 while "(5)%" is refused.
    if (s.front() == '(' && s.back() == ')') {
        negative = true;
        s = trim(s.substr(1, s.size() - 2));
    }
    if (!s.empty() && s.back() == '%') {
        n.percent = true;
        s = trim(s.substr(0, s.size() - 1));
    }
    if (!s.empty() && (s.front() == '-' || s.front() == 0x2212 || s.front() == '+')) {
        // A sign inside parentheses would state the sign twice: "(-5)" is no number.
        if (negative)
            return std::nullopt;
        negative = s.front() != '+';
        s = s.substr(1);
    }
    if (s.empty() || !isDigit(s.front()))
        return std::nullopt;

    // The mark decides the value: "1.234" is 1.234 with three decimals under Dot, but 1234,
    // grouped, under Comma.
    const char32_t decimal = mark == DecimalMark::Dot ? U'.' : U',';
    const char32_t otherMark = mark == DecimalMark::Dot ? U',' : U'.';
    std::string digits;
    std::vector<size_t> groups{0}; // digits per group of the integer part
    char32_t groupMark = 0;
    bool inFraction = false;
    for (char32_t c : s) {
        if (isDigit(c)) {
            digits += char(c);
            if (inFraction)
                ++n.decimals;
            else
                ++groups.back();
        } else if (c == decimal && !inFraction) {
            inFraction = true;
            // from_chars expects a dot in any locale, so a decimal comma is stored as one.
            digits += '.';
        } else if (!inFraction && (c == otherMark || isBlank(c) || c == '\'')) {
            // One number keeps to one group mark: "1 234,567" is refused under Dot.
            if (groupMark && c != groupMark)
                return std::nullopt;
            groupMark = c;
            groups.push_back(0);
        } else {
            return std::nullopt;
        }
    }
    if (inFraction && n.decimals == 0)
        return std::nullopt;
    // "1,234,567" under Dot leaves groups of 1, 3 and 3 digits and passes; "12,34" leaves 2 and 2
    // and fails.
    if (groups.size() > 1) {
        if (groups.front() < 1 || groups.front() > 3)
            return std::nullopt;
        for (size_t i = 1; i < groups.size(); ++i)
            if (groups[i] != 3)
                return std::nullopt;
        if (digits.front() == '0')
            return std::nullopt; // "0,123" groups nothing
        n.grouped = true;
    }
    // Leading zeros mark a code ("007"), not a quantity.
    if (groups.front() > 1 && digits.front() == '0')
        return std::nullopt;
    // A double keeps 15 significant decimal digits; a longer number could come back altered, so it
    // gets no value.
    size_t significant = digits.size() - (inFraction ? 1 : 0);
    if (significant > 15)
        return std::nullopt;

    double value = 0;
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc() || ptr != digits.data() + digits.size())
        return std::nullopt;
    // The value is scaled but `decimals` still counts the digits as printed: "12.5%" gives 0.125
    // with one decimal.
    if (n.percent)
        value /= 100.0;
    n.value = negative ? -value : value;
    return n;
}

DecimalMark detectDecimalMark(const std::vector<std::string> &texts)
{
    // Each text casts at most one vote; those with letters or other symbols cast none.
    int comma = 0, dot = 0;
    for (const std::string &t : texts) {
        size_t lastDot = t.rfind('.');
        size_t lastComma = t.rfind(',');
        bool hasDot = lastDot != std::string::npos;
        bool hasComma = lastComma != std::string::npos;
        if (t.empty() || t.find_first_of("0123456789") == std::string::npos)
            continue;
        if (t.find_first_not_of("0123456789.,+-()% ") != std::string::npos)
            continue;
        // With both marks present the later one is the decimal: "1.234,56" votes for the comma.
        if (hasDot && hasComma) {
            (lastDot > lastComma ? dot : comma)++;
        } else if (hasComma) {
            // Counts the digits right after the last comma. Exactly three, as in "1,234", could be
            // a group or decimals, so that text does not vote.
            size_t after = t.find_first_not_of("0123456789", lastComma + 1);
            size_t count = (after == std::string::npos ? t.size() : after) - lastComma - 1;
            if (t.find(',') != lastComma)
                ++dot; // "1,234,567"
            else if (count != 3 && count > 0)
                ++comma; // "3,5"
        } else if (hasDot) {
            size_t after = t.find_first_not_of("0123456789", lastDot + 1);
            size_t count = (after == std::string::npos ? t.size() : after) - lastDot - 1;
            if (t.find('.') != lastDot)
                ++comma; // "1.234.567"
            else if (count != 3 && count > 0)
                ++dot; // "3.5"
        }
    }
    // A tie, or no votes at all, gives Dot.
    return comma > dot ? DecimalMark::Comma : DecimalMark::Dot;
}

} // namespace conv::doc
