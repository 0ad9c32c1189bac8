/*
 * Reads one grey raster at a time with Tesseract and copies what it found into paragraphs, lines,
 * words and symbol boxes. The constructor loads the languages or throws, and createRecognizer()
 * turns that throw into a null result plus the missing names. recognize() walks Tesseract's
 * iterator word by word, opening a paragraph or line where the iterator says one begins.
 * uprightTurns() uses a second engine, loaded on demand, so pages that never need it don't pay for
 * it. The exported entry at the end is how the module is reached.
 */
#include "TextRecognizer.h"

#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <leptonica/allheaders.h>

#include <algorithm>
#include <sstream>

// The recognition module: Tesseract behind the TextRecognizer interface, loaded by the
// converter with the first scanned page.
namespace conv::doc {

namespace {

class MissingLanguage : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TesseractRecognizer final : public TextRecognizer {
public:
    // Throws MissingLanguage naming the languages whose data is not installed.
    explicit TesseractRecognizer(const std::string &languages);
    ~TesseractRecognizer() override;

    Recognition recognize(Pix *grey, int dpi, const std::function<bool()> &cancel) override;
    int uprightTurns(Pix *grey, int dpi) override;
    Pix *binaryImage() override;

private:
    std::unique_ptr<tesseract::TessBaseAPI> m_api;
    std::unique_ptr<tesseract::TessBaseAPI> m_osd; // loaded on first use
    // Set before the load is attempted, so a failed load isn't repeated for each page.
    bool m_osdTried = false;
};

// Orientation found with less confidence than this is not acted on: a page of little text
// gives weak, often wrong answers.
constexpr float kOrientationConfidence = 2.0f;

void quiet(tesseract::TessBaseAPI &api)
{
    // Tesseract writes its notes to stderr, which carries only our own lines.
    api.SetVariable("debug_file", "/dev/null");
}

std::vector<std::string> split(const std::string &languages)
{
    std::vector<std::string> out;
    std::stringstream in(languages);
    for (std::string part; std::getline(in, part, '+');)
        if (!part.empty())
            out.push_back(part);
    return out;
}

// Ties Tesseract's C-style callback to the caller's function. It must outlive the Recognize()
// call, which holds a pointer to it.
struct Monitor {
    tesseract::ETEXT_DESC desc;
    const std::function<bool()> *cancel = nullptr;
    bool cancelled = false;
};

bool cancelWords(void *data, int)
{
    auto *m = static_cast<Monitor *>(data);
    // Once true, the answer sticks and the caller's function isn't asked again; recognize() later
    // reads it to tell a cancelled run from a failed one.
    if (!m->cancelled && (*m->cancel)())
        m->cancelled = true;
    return m->cancelled;
}

PixelBox boxAt(const tesseract::PageIterator &it, tesseract::PageIteratorLevel level)
{
    PixelBox b;
    it.BoundingBox(level, &b.x0, &b.y0, &b.x1, &b.y1);
    return b;
}

void unite(PixelBox &a, const PixelBox &b)
{
    a.x0 = std::min(a.x0, b.x0);
    a.y0 = std::min(a.y0, b.y0);
    a.x1 = std::max(a.x1, b.x1);
    a.y1 = std::max(a.y1, b.y1);
}

} // namespace

TesseractRecognizer::TesseractRecognizer(const std::string &languages) : m_api(std::make_unique<tesseract::TessBaseAPI>())
{
    quiet(*m_api);
    const std::vector<std::string> wanted = split(languages);
    // A string with no names in it, such as "" or "+", falls back to English.
    const std::string names = wanted.empty() ? std::string("eng") : languages;
    const bool loaded = m_api->Init(nullptr, names.c_str(), tesseract::OEM_LSTM_ONLY) == 0;
    std::vector<std::string> have;
    if (loaded)
        m_api->GetLoadedLanguagesAsVector(&have);
    std::string missing;
    // Init can succeed although one of several languages failed to load, so each wanted name is
    // looked up among those loaded. With "eng+deu" and only eng present, the message is "deu";
    // when Init fails, every wanted name is listed.
    for (const std::string &w : wanted.empty() ? std::vector<std::string>{"eng"} : wanted)
        if (std::find(have.begin(), have.end(), w) == have.end())
            missing += (missing.empty() ? "" : ", ") + w;
    if (!missing.empty())
        throw MissingLanguage(missing);
    m_api->SetPageSegMode(tesseract::PSM_AUTO);
}

TesseractRecognizer::~TesseractRecognizer()
{
    if (m_osd)
        m_osd->End();
    m_api->End();
}

// Returns no paragraphs when Tesseract fails or the run is cancelled; only the latter sets
// `cancelled`. `cancel` must hold a callable, since it is invoked without a check.
Recognition TesseractRecognizer::recognize(Pix *grey, int dpi, const std::function<bool()> &cancel)
{
    Recognition result;
    m_api->SetImage(grey);
    // Has to follow SetImage(), as the resolution is applied to the image already set.
    m_api->SetSourceResolution(dpi);
    Monitor monitor;
    monitor.cancel = &cancel;
    monitor.desc.cancel = cancelWords;
    monitor.desc.cancel_this = &monitor;
    const int status = m_api->Recognize(&monitor.desc);
    result.cancelled = monitor.cancelled;
    if (status != 0 || monitor.cancelled)
        return result;

    std::unique_ptr<tesseract::ResultIterator> it(m_api->GetIterator());
    if (!it)
        return result;
    using tesseract::RIL_BLOCK;
    using tesseract::RIL_PARA;
    using tesseract::RIL_SYMBOL;
    using tesseract::RIL_TEXTLINE;
    using tesseract::RIL_WORD;
    it->Begin();
    size_t upright = 0, turned = 0;
    bool blockTurned = false;
    do {
        // Orientation is read once per block and holds for all its words. This comes before the
        // empty-word test, so a block starting with an empty word still updates it.
        if (it->IsAtBeginningOf(RIL_BLOCK)) {
            tesseract::Orientation facing{};
            tesseract::WritingDirection direction{};
            tesseract::TextlineOrder order{};
            float deskew = 0;
            it->Orientation(&facing, &direction, &order, &deskew);
            blockTurned = facing != tesseract::ORIENTATION_PAGE_UP || direction == tesseract::WRITING_DIRECTION_TOP_TO_BOTTOM;
        }
        // In a do-while, `continue` goes to the condition, so the iterator still advances.
        if (it->Empty(RIL_WORD))
            continue;
        ++(blockTurned ? turned : upright);
        if (it->IsAtBeginningOf(RIL_PARA) || result.paragraphs.empty()) {
            result.paragraphs.push_back({boxAt(*it, RIL_PARA), {}});
        }
        RecognizedParagraph &para = result.paragraphs.back();
        if (it->IsAtBeginningOf(RIL_TEXTLINE) || para.lines.empty()) {
            RecognizedLine line;
            line.box = boxAt(*it, RIL_TEXTLINE);
            int bx0 = 0, by0 = 0, bx1 = 0, by1 = 0;
            if (it->Baseline(RIL_TEXTLINE, &bx0, &by0, &bx1, &by1) && bx1 != bx0) {
                const double mid = (line.box.x0 + line.box.x1) / 2.0;
                // The baseline may slope, so its height is taken at the middle of the line's box.
                // From (100,200) to (300,210) with the box spanning x 100 to 300, mid is 200 and
                // the result 200 + 10 * 100 / 200 + 0.5, cut to 205. A baseline of no width would
                // divide by zero and takes the branch below.
                line.baseline = int(by0 + (by1 - by0) * (mid - bx0) / double(bx1 - bx0) + 0.5);
            } else {
                line.baseline = line.box.y1;
            }
            float rowHeight = 0, descenders = 0, ascenders = 0;
            it->RowAttributes(&rowHeight, &descenders, &ascenders);
            line.height = rowHeight;
            para.lines.push_back(std::move(line));
        }
        RecognizedLine &line = para.lines.back();
        RecognizedWord word;
        const std::unique_ptr<char[]> text(it->GetUTF8Text(RIL_WORD));
        word.text = text ? text.get() : "";
        word.box = boxAt(*it, RIL_WORD);
        word.confidence = it->Confidence(RIL_WORD);
        // The characters' own boxes, for cutting table cells where the page has gaps.
        do {
            // The walk stops on the word's last symbol; one step more would enter the next word,
            // and the outer Next(RIL_WORD) would then skip it.
            word.symbols.push_back(boxAt(*it, RIL_SYMBOL));
        } while (!it->IsAtFinalElement(RIL_WORD, RIL_SYMBOL) && it->Next(RIL_SYMBOL));
        if (!word.text.empty()) {
            unite(line.box, word.box);
            line.words.push_back(std::move(word));
        }
    } while (it->Next(RIL_WORD));
    // Lines are opened before their words are known to have text, so empty ones are removed here,
    // then the paragraphs left without lines.
    std::erase_if(result.paragraphs, [](RecognizedParagraph &p) {
        std::erase_if(p.lines, [](const RecognizedLine &l) { return l.words.empty(); });
        return p.lines.empty();
    });
    // A strict majority of words decides: three turned against three upright, or no words, is not
    // sideways.
    result.sideways = turned > upright;
    return result;
}

// Returns the clockwise quarter turns that make the page upright, 0 to 3. Zero also stands for no
// answer: the data didn't load, detection failed or its confidence was too low.
int TesseractRecognizer::uprightTurns(Pix *grey, int dpi)
{
    if (!m_osdTried) {
        m_osdTried = true;
        auto osd = std::make_unique<tesseract::TessBaseAPI>();
        quiet(*osd);
        if (osd->Init(nullptr, "osd", tesseract::OEM_TESSERACT_ONLY) == 0) {
            osd->SetPageSegMode(tesseract::PSM_OSD_ONLY);
            m_osd = std::move(osd);
        }
    }
    if (!m_osd)
        return 0;
    m_osd->SetImage(grey);
    m_osd->SetSourceResolution(dpi);
    int degrees = 0;
    float confidence = 0;
    if (!m_osd->DetectOrientationScript(&degrees, &confidence, nullptr, nullptr))
        return 0;
    if (confidence < kOrientationConfidence)
        return 0;
    // Tesseract reports how far the text is turned clockwise; turning the raster the other
    // way, by the rest of a full turn, makes it upright.
    return ((360 - degrees) / 90) % 4;
}

// Tesseract hands over a Pix of its own making, which the caller must destroy.
Pix *TesseractRecognizer::binaryImage()
{
    return m_api->GetThresholdedImage();
}

namespace {

// Only missing languages become a null result with `missing` filled; other exceptions pass through
// to the caller.
std::unique_ptr<TextRecognizer> createRecognizer(const std::string &languages, std::string &missing)
{
    try {
        return std::make_unique<TesseractRecognizer>(languages);
    } catch (const MissingLanguage &e) {
        missing = e.what();
        return nullptr;
    }
}

} // namespace

} // namespace conv::doc

// C linkage keeps the name unmangled for lookup, and `extern` gives the constant external linkage,
// which a namespace-scope const otherwise lacks.
extern "C" __attribute__((visibility("default"))) const conv::doc::RecognitionEntry pdfbatchRecognition{
    conv::doc::kRecognitionVersion, conv::doc::createRecognizer};
