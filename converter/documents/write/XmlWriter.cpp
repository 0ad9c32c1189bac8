/*
 * Builds XML by appending to one string, with a stack of the open elements' names and a flag for a
 * start tag that still lacks its ">". Opening an element leaves that tag unfinished so that
 * attributes can be added; text, a nested element, appended content or the end completes it.
 * Content is decoded character by character, then filtered and escaped. Calls out of order throw
 * std::logic_error, while bad characters in the content are replaced or dropped.
 */
#include "XmlWriter.h"

#include "read/PageModel.h"

#include <stdexcept>

namespace conv::doc {

namespace {

// The colon is accepted after the first character, so prefixed names such as w:p pass; letters
// beyond ASCII are refused.
bool nameChar(char c, bool first)
{
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    if (first)
        return letter;
    return letter || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':';
}

void checkName(std::string_view name)
{
    bool ok = !name.empty();
    for (size_t i = 0; ok && i < name.size(); ++i)
        ok = nameChar(name[i], i == 0);
    if (!ok)
        throw std::logic_error("not an XML name: " + std::string(name));
}

// The next character of `s` from `i` (moved past it); U+FFFD for a byte that starts no valid
// UTF-8 sequence, overlong forms and surrogates included.
char32_t nextChar(std::string_view s, size_t &i)
{
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
        ++i;
        return b;
    }
    const int len = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    if (len == 0 || i + size_t(len) > s.size()) {
        ++i;
        return 0xFFFD;
    }
    char32_t c = len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; k < len; ++k) {
        const auto cb = static_cast<unsigned char>(s[i + size_t(k)]);
        if ((cb & 0xC0) != 0x80) {
            // Only the lead byte is skipped, so that the byte that broke the sequence is read
            // afresh: C3 41 gives U+FFFD, then "A".
            ++i;
            return 0xFFFD;
        }
        // Each continuation byte adds six bits: E2 82 AC goes from 2 to 82 to 20AC (hex), the euro
        // sign.
        c = (c << 6) | (cb & 0x3F);
    }
    // The smallest character for each length, indexed by that length. C0 AF decodes to 2F, below
    // the 80 that two bytes must reach, and is refused as overlong.
    static const char32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < least[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += size_t(len);
    return c;
}

// Characters of XML 1.0: tab, line feed, carriage return, and everything from U+0020 on but
// surrogates, U+FFFE and U+FFFF. C1 controls are allowed but mean nothing in a document.
bool allowed(char32_t c)
{
    if (c < 0x20)
        return c == '\t' || c == '\n' || c == '\r';
    if (c >= 0x7F && c < 0xA0)
        return false;
    return c != 0xFFFE && c != 0xFFFF;
}

} // namespace

void appendEscaped(std::string &out, std::string_view s, bool attribute)
{
    for (size_t i = 0; i < s.size();) {
        const size_t start = i;
        const char32_t c = nextChar(s, i);
        if (!allowed(c))
            continue;
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"':
            out += attribute ? "&quot;" : "\"";
            break;
        case '\t':
        case '\n':
        case '\r':
            // A reader turns these into blanks inside an attribute unless they are references.
            if (attribute)
                out += "&#" + std::to_string(unsigned(c)) + ';';
            else
                out += char(c);
            break;
        // Written out rather than copied, since the source may be an invalid byte that nextChar
        // replaced.
        case 0xFFFD:
            out += "\xEF\xBF\xBD";
            break;
        default:
            // The source bytes are known to be valid UTF-8 here, so they are copied without
            // encoding the character again.
            out.append(s.data() + start, i - start);
        }
    }
}

std::string xmlCharacters(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const char32_t c = nextChar(s, i);
        if (allowed(c))
            appendUtf8(out, c);
    }
    return out;
}

void XmlWriter::endStartTag()
{
    if (m_inStartTag) {
        m_out += '>';
        m_inStartTag = false;
    }
}

XmlWriter &XmlWriter::open(std::string_view name)
{
    // Checked before anything is written, so that a refused name leaves the output and the stack
    // as they were.
    checkName(name);
    endStartTag();
    m_out += '<';
    m_out += name;
    m_open.emplace_back(name);
    m_inStartTag = true;
    return *this;
}

XmlWriter &XmlWriter::attr(std::string_view name, std::string_view value)
{
    if (!m_inStartTag)
        throw std::logic_error("an attribute outside a start tag: " + std::string(name));
    checkName(name);
    m_out += ' ';
    m_out += name;
    m_out += "=\"";
    appendEscaped(m_out, value, true);
    m_out += '"';
    return *this;
}

XmlWriter &XmlWriter::attr(std::string_view name, long long value)
{
    return attr(name, std::to_string(value));
}

XmlWriter &XmlWriter::text(std::string_view utf8)
{
    if (m_open.empty())
        throw std::logic_error("text outside an element");
    endStartTag();
    appendEscaped(m_out, utf8, false);
    return *this;
}

XmlWriter &XmlWriter::close()
{
    if (m_open.empty())
        throw std::logic_error("no element to end");
    // The tag is still unfinished only when nothing followed the attributes. Even an empty text()
    // finishes it, giving <a></a> instead of <a/>.
    if (m_inStartTag) {
        m_out += "/>";
        m_inStartTag = false;
    } else {
        m_out += "</";
        m_out += m_open.back();
        m_out += '>';
    }
    m_open.pop_back();
    return *this;
}

XmlWriter &XmlWriter::leaf(std::string_view name,
                           std::initializer_list<std::pair<std::string_view, std::string_view>> attrs)
{
    open(name);
    for (const auto &[key, value] : attrs)
        attr(key, value);
    return close();
}

XmlWriter &XmlWriter::append(const XmlWriter &other)
{
    // Fetched first: if the other writer still has an element open this throws, and the start tag
    // here stays open for attributes.
    const std::string &content = other.fragment();
    endStartTag();
    m_out += content;
    return *this;
}

// The reference is to the writer's own buffer, so later writes show through it; copy it to keep a
// snapshot.
const std::string &XmlWriter::fragment() const
{
    if (!m_open.empty())
        throw std::logic_error("element <" + m_open.back() + "> is not ended");
    return m_out;
}

std::string XmlWriter::document() const
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n" + fragment();
}

} // namespace conv::doc
