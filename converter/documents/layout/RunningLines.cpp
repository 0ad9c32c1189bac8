#include "RunningLines.h"

namespace conv::doc {

int edgeBlock(const Page &page, PageEdge edge)
{
    int best = -1;
    for (size_t i = 0; i < page.blocks.size(); ++i) {
        const Block &b = page.blocks[i];
        if (b.bbox.empty())
            continue;
        if (best >= 0) {
            const Rect &o = page.blocks[size_t(best)].bbox;
            if (edge == PageEdge::Top ? b.bbox.y0 >= o.y0 : b.bbox.y1 <= o.y1)
                continue;
        }
        best = int(i);
    }
    if (best < 0)
        return -1;
    const Block &b = page.blocks[size_t(best)];
    const bool outer = edge == PageEdge::Top ? b.bbox.y1 < 0.12f * page.height : b.bbox.y0 > 0.88f * page.height;
    if (b.kind != Block::Text || !outer || b.text.lines.size() > 2)
        return -1;
    return best;
}

std::string runningKey(const Block &block)
{
    std::string key;
    for (const Line &line : block.text.lines) {
        if (!key.empty())
            key += '\n';
        for (char c : lineText(line))
            key += c >= '0' && c <= '9' ? '#' : c;
    }
    const size_t first = key.find_first_not_of(" \t\n"), last = key.find_last_not_of(" \t\n");
    return first == std::string::npos ? std::string() : key.substr(first, last - first + 1);
}

} // namespace conv::doc
