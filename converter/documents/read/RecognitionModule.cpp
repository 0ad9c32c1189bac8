/*
 * Loads the recognition module on first need and reports a failure to do so as an exception that
 * carries the reason. TextRecognizer::create goes through module(), whose single static result
 * holds either the entry that makes recognizers or the failure text. The Recognition methods walk
 * paragraphs, lines and words anew on each call and store nothing.
 */
#include "TextRecognizer.h"

#include "ProgramModule.h"

#include <algorithm>

// The converter's side of the recognition module: finding it beside the program and asking it
// for recognizers.
namespace conv::doc {

namespace {

constexpr const char *kModuleName = "TextRecognition.so";

struct Module {
    const RecognitionEntry *entry = nullptr;
    std::string failure;
};

// Loaded once for the process and never unloaded: recognizers may live until exit, and
// Tesseract's own cleanup runs at exit.
const Module &module()
{
    // The first caller runs this while concurrent ones wait. A failure is kept too, so later calls
    // report it without another attempt to load.
    static const Module loaded = [] {
        Module m;
        const ProgramModule loadedModule =
            loadProgramModule(kModuleName, "pdfbatchRecognition", true);
        const std::string why = unusableReason(loadedModule, kRecognitionVersion);
        if (why.empty())
            m.entry = static_cast<const RecognitionEntry *>(loadedModule.entry);
        else
            m.failure = "text recognition could not be loaded (" + why + ")";
        return m;
    }();
    return loaded;
}

} // namespace

size_t Recognition::wordCount() const
{
    size_t n = 0;
    for (const RecognizedParagraph &p : paragraphs)
        for (const RecognizedLine &l : p.lines)
            n += l.words.size();
    return n;
}

float Recognition::meanConfidence() const
{
    double sum = 0;
    size_t n = 0;
    for (const RecognizedParagraph &p : paragraphs)
        for (const RecognizedLine &l : p.lines)
            for (const RecognizedWord &w : l.words) {
                sum += w.confidence;
                ++n;
            }
    // Each word weighs the same whatever its length; without words the result is 0 instead of a
    // division by zero.
    return n ? float(sum / double(n)) : 0.0f;
}

double Recognition::confidentChars() const
{
    // Bytes of the form 10xxxxxx continue a UTF-8 character and are skipped, so a two-byte letter
    // counts once. A word of five characters at confidence 80 adds 5 * 80 / 100 = 4.
    double sum = 0;
    for (const RecognizedParagraph &p : paragraphs)
        for (const RecognizedLine &l : p.lines)
            for (const RecognizedWord &w : l.words)
                sum += double(std::count_if(w.text.begin(), w.text.end(), [](char c) { return (c & 0xC0) != 0x80; }))
                       * w.confidence / 100.0;
    return sum;
}

std::unique_ptr<TextRecognizer> TextRecognizer::create(const std::string &languages)
{
    const Module &m = module();
    if (!m.entry)
        throw RecognitionUnavailable(m.failure);
    std::string missing;
    std::unique_ptr<TextRecognizer> recognizer = m.entry->create(languages, missing);
    if (!recognizer)
        throw RecognitionUnavailable("language data for text recognition is not installed (" + missing + ")");
    return recognizer;
}

} // namespace conv::doc
