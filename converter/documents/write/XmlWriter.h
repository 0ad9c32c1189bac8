#pragma once
#include <string>
#include <string_view>
#include <vector>

// XML text that is well-formed whatever it is given: names are checked, every attribute value
// is quoted and escaped, text is escaped, and characters XML cannot hold (control characters,
// U+FFFE, U+FFFF, bytes that are no UTF-8) never reach the output.
namespace conv::doc {

class XmlWriter {
public:
    // Starts an element; attributes may follow until its content or its end.
    XmlWriter &open(std::string_view name);
    XmlWriter &attr(std::string_view name, std::string_view value);
    XmlWriter &attr(std::string_view name, long long value);
    // Text content (UTF-8).
    XmlWriter &text(std::string_view utf8);
    // Ends the innermost open element (as an empty element when it has no content).
    XmlWriter &close();
    // An element with only attributes: open(name), then pairs of attribute names and values.
    XmlWriter &leaf(std::string_view name, std::initializer_list<std::pair<std::string_view, std::string_view>> attrs = {});
    // Another writer's finished elements, as content here.
    XmlWriter &append(const XmlWriter &other);

    bool complete() const { return m_open.empty(); }
    size_t size() const { return m_out.size(); }
    // The elements written so far; throws std::logic_error while an element is open.
    const std::string &fragment() const;
    // A document: the XML declaration and the fragment.
    std::string document() const;

private:
    void endStartTag();
    std::string m_out;
    std::vector<std::string> m_open;
    bool m_inStartTag = false;
};

// Text as XML character data: &, <, > and (for attribute values) " escaped, tabs and line ends
// in attributes as character references, characters XML does not allow left out.
void appendEscaped(std::string &out, std::string_view utf8, bool attribute);

// The text with only the characters XML allows, unescaped (for writers that escape themselves).
std::string xmlCharacters(std::string_view utf8);

} // namespace conv::doc
