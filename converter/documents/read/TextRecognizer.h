#pragma once
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

struct Pix;
namespace tesseract {
class TessBaseAPI;
}

// Words read from a page raster by Tesseract (its C++ API). One recognizer per thread: a
// Tesseract instance is not to be shared.
namespace conv::doc {

struct PixelBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct RecognizedWord {
    std::string text; // UTF-8
    PixelBox box;
    std::vector<PixelBox> symbols; // one box a character, when Tesseract gives them
    float confidence = 0;          // 0-100
};

struct RecognizedLine {
    PixelBox box;
    int baseline = 0;  // y of the baseline under the line's middle
    float height = 0;  // ascender to descender, pixels
    std::vector<RecognizedWord> words;
};

// Lines of one paragraph as Tesseract's layout analysis groups them.
struct RecognizedParagraph {
    PixelBox box;
    std::vector<RecognizedLine> lines;
};

struct Recognition {
    std::vector<RecognizedParagraph> paragraphs;
    bool cancelled = false; // stopped by the cancel check before its end
    // Most words lie in blocks that Tesseract reads top to bottom or turned: text on its side,
    // which it reads as it lies (as vertical writing), or a script written in columns.
    bool sideways = false;
    size_t wordCount() const;
    float meanConfidence() const; // over the words, 0 without any
    // The characters read, each counted by its word's confidence (0-1): how much text a reading
    // got, as far as Tesseract can tell. A reading that lost lines gets less.
    double confidentChars() const;
};

// Language data that is not installed.
class MissingLanguage : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TextRecognizer {
public:
    // languages: Tesseract's names joined by '+' ("eng+deu"). Throws MissingLanguage naming the
    // languages whose data is not installed.
    explicit TextRecognizer(const std::string &languages);
    ~TextRecognizer();
    TextRecognizer(const TextRecognizer &) = delete;
    TextRecognizer &operator=(const TextRecognizer &) = delete;

    // The words of an 8-bit grey raster at `dpi`. `cancel` is asked while words are read;
    // returning true stops the reading (Recognition::cancelled).
    Recognition recognize(Pix *grey, int dpi, const std::function<bool()> &cancel);

    // Clockwise quarter turns that make the raster's text upright (0-3), by Tesseract's
    // orientation detection; 0 when it is not sure or its data is not installed.
    int uprightTurns(Pix *grey, int dpi);

    // Tesseract's own binary image of the last raster recognised (owned by the caller), or null.
    Pix *binaryImage();

private:
    std::unique_ptr<tesseract::TessBaseAPI> m_api;
    std::unique_ptr<tesseract::TessBaseAPI> m_osd; // loaded on first use
    bool m_osdTried = false;
};

} // namespace conv::doc
