#pragma once
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

struct Pix;

// Words read from a page raster by Tesseract (its C++ API).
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

// Recognition that cannot run: its module or the language data is missing. The text says
// what, for the user.
class RecognitionUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads words from page rasters. One recognizer per thread: a recognizer is not to be shared.
// Tesseract lives in a module of its own, loaded with the first scanned page, so that the many
// libraries it brings cost nothing to the files that have none.
class TextRecognizer {
public:
    virtual ~TextRecognizer() = default;
    TextRecognizer(const TextRecognizer &) = delete;
    TextRecognizer &operator=(const TextRecognizer &) = delete;

    // languages: Tesseract's names joined by '+' ("eng+deu"). Throws RecognitionUnavailable
    // when the module cannot be loaded or language data is not installed.
    static std::unique_ptr<TextRecognizer> create(const std::string &languages);

    // The words of an 8-bit grey raster at `dpi`. `cancel` is asked while words are read;
    // returning true stops the reading (Recognition::cancelled).
    virtual Recognition recognize(Pix *grey, int dpi, const std::function<bool()> &cancel) = 0;

    // Clockwise quarter turns that make the raster's text upright (0-3), by Tesseract's
    // orientation detection; 0 when it is not sure or its data is not installed.
    virtual int uprightTurns(Pix *grey, int dpi) = 0;

    // Tesseract's own binary image of the last raster recognised (owned by the caller), or null.
    virtual Pix *binaryImage() = 0;

protected:
    TextRecognizer() = default;
};

// What the recognition module exports under the name `pdfbatchRecognition`.
struct RecognitionEntry {
    int version; // kRecognitionVersion: a module from another build is not used
    // A recognizer for `languages`, or null with `missing` set to the languages (joined by
    // '+') whose data is not installed.
    std::unique_ptr<TextRecognizer> (*create)(const std::string &languages, std::string &missing);
};
constexpr int kRecognitionVersion = 1;

} // namespace conv::doc
