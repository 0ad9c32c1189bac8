/*
 * Finds ruled lines and picture areas in a binary scan with Leptonica's morphology. Lines are what
 * survives an opening with a long thin brick; pictures are the ink left after words and those
 * lines are erased, merged into areas by a closing. Sizes follow from the resolution, so findRules
 * should run first, at the same `dpi`, to supply the rules for findPictures.
 */
#include "RasterRegions.h"

#include "LeptonicaImage.h"

#include <algorithm>

namespace conv::doc {

namespace {

// Diagonal neighbours count as connected, and x1 and y1 lie one past the last pixel. No result
// from Leptonica gives an empty list.
std::vector<PixelBox> boxesOf(Pix *pix)
{
    BoxaPtr boxes(pixConnComp(pix, nullptr, 8));
    std::vector<PixelBox> out;
    if (!boxes)
        return out;
    const int n = boxaGetCount(boxes.get());
    for (int i = 0; i < n; ++i) {
        int x = 0, y = 0, w = 0, h = 0;
        boxaGetBoxGeometry(boxes.get(), i, &x, &y, &w, &h);
        out.push_back({x, y, x + w, y + h});
    }
    return out;
}

void clear(Pix *pix, const PixelBox &b, int margin)
{
    Box *box = boxCreate(b.x0 - margin, b.y0 - margin, b.x1 - b.x0 + 2 * margin, b.y1 - b.y0 + 2 * margin);
    pixClearInRect(pix, box);
    boxDestroy(&box);
}

// Long runs of ink in one direction; a short gap (a worn line, a crossing) is bridged.
std::vector<PixelBox> lines(Pix *binary, int dpi, bool horizontal)
{
    // At 300 dpi: runs of 150 pixels or more, at most 12 thick, with gaps bridged by a brick of
    // 15.
    const int length = std::max(8, dpi / 2);
    const int thickness = std::max(2, dpi / 24);
    const int bridge = std::max(3, dpi / 20);
    PixPtr open = checked(horizontal ? pixOpenBrick(nullptr, binary, length, 1) : pixOpenBrick(nullptr, binary, 1, length));
    PixPtr joined = checked(horizontal ? pixCloseSafeBrick(nullptr, open.get(), bridge, 1)
                                       : pixCloseSafeBrick(nullptr, open.get(), 1, bridge));
    std::vector<PixelBox> out;
    for (const PixelBox &b : boxesOf(joined.get())) {
        const int along = horizontal ? b.x1 - b.x0 : b.y1 - b.y0;
        const int across = horizontal ? b.y1 - b.y0 : b.x1 - b.x0;
        // Solid dark areas survive the opening too; the thickness test turns them away.
        if (along >= length && across <= thickness)
            out.push_back(b);
    }
    return out;
}

} // namespace

RasterRules findRules(Pix *binary, int dpi)
{
    return {lines(binary, dpi, true), lines(binary, dpi, false)};
}

std::vector<PixelBox> findPictures(Pix *binary, int dpi, const std::vector<PixelBox> &text, const RasterRules &rules)
{
    PixPtr ink = checked(pixCopy(nullptr, binary));
    for (const PixelBox &b : text)
        clear(ink.get(), b, std::max(1, dpi / 100));
    for (const auto *set : {&rules.horizontal, &rules.vertical})
        for (const PixelBox &b : *set)
            clear(ink.get(), b, std::max(1, dpi / 100));
    // Specks and the leftovers of letters at the edge of a word's box.
    const int speck = std::max(3, dpi / 40);
    PixPtr marks = checked(pixSelectBySize(ink.get(), speck, speck, 8, L_SELECT_IF_EITHER, L_SELECT_IF_GTE, nullptr));
    const int reach = std::max(2, dpi / 8);
    // Erasing has to come before this closing, which would otherwise fuse nearby letters and rules
    // into the areas. At 300 dpi the brick is 37 pixels each way, and areas under 100 pixels on
    // either side are then dropped.
    PixPtr areas = checked(pixCloseSafeBrick(nullptr, marks.get(), reach, reach));
    const int least = dpi / 3;
    const int width = pixGetWidth(binary), height = pixGetHeight(binary);
    std::vector<PixelBox> out;
    for (const PixelBox &b : boxesOf(areas.get())) {
        if (b.x1 - b.x0 < least || b.y1 - b.y0 < least)
            continue;
        // The dark edge of a scanner's lid around the whole page is no picture.
        if (b.x1 - b.x0 > width * 9 / 10 && b.y1 - b.y0 > height * 9 / 10)
            continue;
        out.push_back(b);
    }
    return out;
}

} // namespace conv::doc
