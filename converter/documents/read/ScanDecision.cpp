#include "ScanDecision.h"

#include <algorithm>

namespace conv::doc {

namespace {
// "Most of the page": scanners' pages are one image over all of it, sometimes a few strips.
constexpr float kScanCover = 0.6f;
} // namespace

PageSource classifyPage(const PageFacts &facts)
{
    if (facts.imageCover < kScanCover)
        return PageSource::Text;
    const size_t usable = facts.characters - std::min(facts.characters, facts.unmappedCharacters);
    if (usable == 0)
        return PageSource::Scan;
    // A hidden layer is the page's text when it holds most of it; a few hidden marks beside
    // visible text are not a scanner's layer.
    if (facts.invisibleCharacters * 2 > facts.characters)
        return PageSource::InvisibleLayer;
    return PageSource::Text;
}

} // namespace conv::doc
