#pragma once
#include "LeptonicaImage.h"
#include "PageModel.h"
#include "RasterRegions.h"
#include "TextRecognizer.h"

#include <functional>
#include <string>
#include <vector>

// The work on one scanned page's raster, away from MuPDF so that pages run on all cores:
// orientation, skew, the words, the rules, the pictures and the "Exact" background.
namespace conv::doc {

struct ScanRequest {
    PixPtr raster;   // 32-bit RGB, or 8-bit grey when no picture is wanted
    int dpi = 300;
    // Read the words; else `knownWords` (pixels) are the page's words, from its own text layer,
    // and the raster is taken as it stands (no turn, no skew).
    bool recognise = true;
    std::vector<PixelBox> knownWords;
    bool pictures = false;   // cut the areas of ink no word explains from the raster
    bool background = false; // the raster with the words painted over in paper colour
    int jpegQuality = 85;
};

struct ScanResult {
    int width = 0, height = 0; // pixels of the raster as read (turned upright, straightened)
    int dpi = 300;
    int quarterTurns = 0;      // clockwise, applied to the raster
    float skewDegrees = 0;     // turned by this to straighten it
    Recognition text;
    RasterRules rules;
    struct Picture {
        PixelBox box;
        Image image;
    };
    std::vector<Picture> pictures;
    Image background; // whole page, when asked
};

// Throws std::bad_alloc when memory runs out. `recognizer` is needed only for recognition.
ScanResult processScan(TextRecognizer *recognizer, ScanRequest request, const std::function<bool()> &cancel);

// A rough measure of the work of recognising `raster`, for starting the costliest page first:
// recognition's time grows with the page's size and, most, with its text.
double recognitionCost(Pix *raster);

// The words' boxes painted in the colour of the paper around each (32-bit raster).
void paintOverWords(Pix *rgb, const std::vector<PixelBox> &words);

} // namespace conv::doc
