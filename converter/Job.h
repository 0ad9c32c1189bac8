#pragma once
#include <string>

namespace conv {

// What the caller chose the output name for: a name it found free (never replace whatever
// appears there), or one it asked to be overwritten. Unstated: a name that existed when the
// run started is replaced, one that did not is not (callers that pass only the 23 positions).
enum class OutputIntent { Unstated, New, Replace };

// One conversion, as the 23 command-line positions give it (words already validated and
// normalised to their canonical spelling; see Arguments.h).
struct Job {
    std::string mode;            // 1: WORD, EXCEL, HTML, IMAGE, MultipageTIFF
    std::string input;           // 2
    std::string output;          // 3
    int firstPage = -1;          // 4: 1-based, -1 = from the first page
    int lastPage = -1;           // 5: 1-based, -1 = to the last page
    std::string wordRenderMode;  // 6: Flowing, Continuous, Exact
    int excelLeftIndent = 0;     // 7
    int excelTopIndent = 0;      // 8
    std::string excelRenderMode; // 9: WithFormatting, WithoutFormatting
    bool excelSingleSheet = false; // 10: SingleSheet / NotSingleSheet
    int excelSpacing = 1;        // 11
    bool htmlPreserveImages = true;  // 12: PreserveImages / NotPreserveImages
    bool htmlIncludeImages = false;  // 13: IncludeImagesInHTML / NotIncludeImagesInHTML
    int htmlQuality = 100;       // 14
    std::string htmlTitle;       // 15
    std::string imageFormat;     // 16: PNG, JPG, GIF, BMP, TIFF
    int imageDpi = 120;          // 17
    std::string imageColorDepth; // 18
    std::string imageResizingMode; // 19: (None), Width, Height
    int imageResizeTo = 800;     // 20
    int tiffDpi = 120;           // 21
    std::string tiffColorDepth;  // 22
    std::string tiffCompressType; // 23: (None), CCITT3, CCITT4, LZW, RLE
    OutputIntent outputIntent = OutputIntent::Unstated; // optional OutputIntent=new|replace
};

} // namespace conv
