#pragma once
#include "TextRecognizer.h"

#include <vector>

struct Pix;

// What a scan shows besides its words, found in its binary raster (ink = 1): long straight
// lines (a ruled table) and areas of ink that no word explains (photos, logos, signatures).
namespace conv::doc {

struct RasterRules {
    std::vector<PixelBox> horizontal;
    std::vector<PixelBox> vertical;
};

// Straight lines at least half an inch long and thin beside that.
RasterRules findRules(Pix *binary, int dpi);

// Areas of ink at least a third of an inch each way, outside `text` and the rules; specks of
// dust and noise are not areas.
std::vector<PixelBox> findPictures(Pix *binary, int dpi, const std::vector<PixelBox> &text,
                                   const RasterRules &rules);

} // namespace conv::doc
