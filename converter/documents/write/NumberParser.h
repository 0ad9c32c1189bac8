#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Numbers as a PDF's table shows them ("1,234.50", "1.234,50", "12 345", "(7)", "15 %"), read
// into values for a spreadsheet cell. A text that only looks like a number is left alone: codes
// with leading zeros and digit strings too long for a double stay text.
namespace conv::doc {

enum class DecimalMark { Dot, Comma };

struct ParsedNumber {
    double value = 0;
    int decimals = 0;     // digits after the decimal mark as shown
    bool grouped = false; // shown with thousands marks
    bool percent = false; // value already divided by 100
};

std::optional<ParsedNumber> parseNumber(std::string_view text, DecimalMark mark);

// The decimal mark the texts clearly use ("3,5" or "1.234,5" vote for the comma, "3.5" or
// "1,234.5" for the dot); the dot when nothing decides.
DecimalMark detectDecimalMark(const std::vector<std::string> &texts);

} // namespace conv::doc
