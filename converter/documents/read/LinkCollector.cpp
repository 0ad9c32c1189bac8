/*
 * Filters a page's link list down to the targets safeLinkTarget accepts, then finds the target
 * under a given point. Checking and escaping happen once, in the constructor, so a lookup is a
 * plain search through stored rectangles.
 */
#include "LinkCollector.h"

#include <algorithm>
#include <cctype>

namespace conv::doc {

std::string safeLinkTarget(std::string_view uri)
{
    std::string lower(uri.substr(0, 8));
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    std::string_view scheme;
    for (std::string_view s : {"https://", "http://", "mailto:"})
        if (lower.compare(0, s.size(), s) == 0)
            scheme = s;
    // A scheme with nothing after it is refused too.
    if (scheme.empty() || uri.size() == scheme.size())
        return {};
    static const char hex[] = "0123456789ABCDEF";
    std::string out(scheme);
    for (unsigned char c : uri.substr(scheme.size())) {
        // '%' passes through, so an escape already in the URI is not escaped twice. A space
        // becomes "%20".
        if (c <= 0x20 || c >= 0x7F || c == '"' || c == '\'' || c == '\\' || c == '<' || c == '>'
            || c == '{' || c == '}' || c == '`') {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += char(c);
        }
    }
    return out;
}

LinkCollector::LinkCollector(fz_context *ctx, fz_link *links)
{
    for (fz_link *l = links; l; l = l->next) {
        if (!l->uri || fz_is_empty_rect(l->rect))
            continue;
        std::string target = safeLinkTarget(l->uri);
        if (!target.empty())
            m_links.push_back({l->rect, std::move(target)});
    }
    fz_drop_link(ctx, links);
}

const std::string &LinkCollector::targetAt(float x, float y) const
{
    // Static, because a reference to it is returned.
    static const std::string none;
    for (const Area &a : m_links)
        if (x >= a.rect.x0 && x <= a.rect.x1 && y >= a.rect.y0 && y <= a.rect.y1)
            return a.target;
    return none;
}

} // namespace conv::doc
