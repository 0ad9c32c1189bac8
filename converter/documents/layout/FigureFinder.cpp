#include "FigureFinder.h"

#include <algorithm>
#include <numeric>

namespace conv::doc {

namespace {

constexpr float kGap = 4;              // paths closer than this belong to one figure
constexpr float kMinSide = 6;
constexpr size_t kMostParts = 5000;
constexpr float kMostText = 0.2f; // share of a figure's area text may cover
constexpr float kMostLetter = 72;  // points: the highest letters of a title drawn as paths
constexpr float kWordGap = 0.6f;   // of the letters' height: the widest blank between words

Rect clipped(const Rect &r, float w, float h)
{
    return {std::max(r.x0, 0.0f), std::max(r.y0, 0.0f), std::min(r.x1, w), std::min(r.y1, h)};
}

bool near(const Rect &a, const Rect &b, float gap)
{
    return a.x0 <= b.x1 + gap && b.x0 <= a.x1 + gap && a.y0 <= b.y1 + gap && b.y0 <= a.y1 + gap;
}

bool holdsText(const Rect &box, const std::vector<Rect> &lines)
{
    return std::any_of(lines.begin(), lines.end(), [&](const Rect &l) {
        const float cx = (l.x0 + l.x1) / 2, cy = (l.y0 + l.y1) / 2;
        return cx > box.x0 && cx < box.x1 && cy > box.y0 && cy < box.y1;
    });
}

bool isBackground(const Rect &box, float w, float h) { return box.width() * box.height() >= 0.8f * w * h; }

// Parts that make a figure (curves, slanted lines, shapes without text) and parts that only
// join one they touch (rules, boxes around text): the wires between a circuit's parts.
struct Part {
    Rect box;
    bool seed;
    bool stroked = false; // holds a stroke: not the outline of a letter
};

// Text drawn as paths (a title set in outlines) comes apart at the blanks between its words:
// filled clusters side by side on one row, as high as letters and as far apart as words, with
// no text between them, are one figure.
void joinWordsOfLetters(std::vector<Part> &clusters, const std::vector<Rect> &textLines)
{
    auto word = [](const Part &p) { return p.seed && !p.stroked && p.box.height() <= kMostLetter; };
    std::sort(clusters.begin(), clusters.end(), [](const Part &a, const Part &b) { return a.box.x0 < b.box.x0; });
    for (size_t i = 0; i < clusters.size(); ++i) {
        if (!word(clusters[i]))
            continue;
        for (size_t j = i + 1; j < clusters.size(); ++j) {
            Part &a = clusters[i];
            const Part &b = clusters[j];
            const float low = std::min(a.box.height(), b.box.height());
            if (b.box.x0 - a.box.x1 > kWordGap * low)
                continue;
            const float overlap = std::min(a.box.y1, b.box.y1) - std::max(a.box.y0, b.box.y0);
            const Rect gap{a.box.x1, std::max(a.box.y0, b.box.y0), b.box.x0, std::min(a.box.y1, b.box.y1)};
            if (!word(b) || overlap < 0.6f * low || b.box.x0 < a.box.x1 - 1 || holdsText(gap, textLines))
                continue;
            a.box.unite(b.box);
            clusters.erase(clusters.begin() + std::ptrdiff_t(j));
            j = i; // what it reaches now may reach further
        }
    }
}

} // namespace

std::vector<Rect> findFigures(const std::vector<DrawnPath> &paths, const std::vector<Rect> &textLines,
                              float w, float h)
{
    std::vector<Part> parts;
    for (const DrawnPath &p : paths) {
        const Rect box = clipped(p.box, w, h);
        if (p.white || box.width() <= 0 || box.height() <= 0 || isBackground(box, w, h))
            continue;
        const bool thin = std::min(box.width(), box.height()) < RuleThickness;
        parts.push_back({box, !(p.axisAligned && thin) && !holdsText(box, textLines), p.stroked});
    }
    if (std::none_of(parts.begin(), parts.end(), [](const Part &p) { return p.seed; }))
        return {};
    // A drawing of that many parts (a map, a plot of points, a sheet of diagrams) is one
    // picture, whatever text stands on it: its text stays text, the picture holds the rest.
    const bool oneDrawing = parts.size() > kMostParts;
    if (oneDrawing) {
        Part all{{}, true, true};
        for (const Part &p : parts)
            if (p.seed)
                all.box.unite(p.box);
        parts = {all};
    }
    // Clusters: merge parts that touch until none do.
    std::vector<Part> clusters;
    std::sort(parts.begin(), parts.end(), [](const Part &a, const Part &b) { return a.box.y0 < b.box.y0; });
    for (const Part &part : parts) {
        Part grown = part;
        bool merged = true;
        while (merged) {
            merged = false;
            for (size_t i = 0; i < clusters.size(); ++i)
                if (near(clusters[i].box, grown.box, kGap)) {
                    grown.box.unite(clusters[i].box);
                    grown.seed = grown.seed || clusters[i].seed;
                    grown.stroked = grown.stroked || clusters[i].stroked;
                    clusters.erase(clusters.begin() + std::ptrdiff_t(i));
                    merged = true;
                    break;
                }
        }
        clusters.push_back(grown);
    }
    joinWordsOfLetters(clusters, textLines);
    std::vector<Rect> figures;
    for (const Part &c : clusters) {
        const Rect &r = c.box;
        if (!c.seed || r.width() < kMinSide || r.height() < kMinSide)
            continue;
        // Mostly text inside: a table or a form with its rules, not a figure.
        float text = 0;
        for (const Rect &l : textLines) {
            const Rect in{std::max(l.x0, r.x0), std::max(l.y0, r.y0), std::min(l.x1, r.x1), std::min(l.y1, r.y1)};
            if (!in.empty())
                text += in.width() * in.height();
        }
        if (!oneDrawing && text > kMostText * r.width() * r.height())
            continue;
        figures.push_back(r);
    }
    std::sort(figures.begin(), figures.end(),
              [](const Rect &a, const Rect &b) { return a.y0 != b.y0 ? a.y0 < b.y0 : a.x0 < b.x0; });
    return figures;
}

} // namespace conv::doc
