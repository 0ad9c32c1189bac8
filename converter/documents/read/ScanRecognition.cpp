#include "ScanRecognition.h"

#include "ImageEncoder.h"

#include <algorithm>
#include <cmath>

namespace conv::doc {

namespace {

// Below this mean confidence a page may be lying on its side or upside down, or badly evened:
// worth the orientation detection and a second reading, which cost too much on every page.
constexpr float kDoubtfulConfidence = 60;
// A line Tesseract is this unsure of on average is noise it read in a photo or a stain, not
// text. Judged by the line, not the word: a word with a dot leader or a speck glued to it is
// read with low confidence, yet its letters are right.
constexpr float kLeastLineConfidence = 25;
// Leptonica's own rule for when a found skew is real.
constexpr float kLeastSkewConfidence = 3.0f;
constexpr float kLeastSkewDegrees = 0.1f;
// Pictures and the background are kept at this resolution.
constexpr int kPictureDpi = 150;
constexpr double kPi = 3.14159265358979323846;

PixPtr greyOf(Pix *raster)
{
    if (pixGetDepth(raster) == 8)
        return PixPtr(pixClone(raster));
    return checked(pixConvertRGBToLuminance(raster));
}

// Leptonica evens the paper out to this grey, leaving room above it.
constexpr int kEvenedPaper = 200;
// Paper whose grey varies by more than this across the page is unevenly lit.
constexpr l_uint32 kEvenLightSpread = 24;

// How a page's light is evened before recognition.
enum class Evening {
    PaperOnly, // evenly lit: the paper made white, nothing else
    Tiles,     // the paper's grey from tiles of light pixels (Leptonica's usual way)
    Closing,   // the paper's grey from a closing that no stroke survives
};

// The closing's square at Leptonica's fourfold reduction: wider than the strokes of body text.
int closingSize(int dpi)
{
    return (dpi * 15 / 300) | 1;
}

struct Light {
    Evening evening = Evening::Tiles;
    l_uint32 paper = 255; // the lightest paper's grey
};

// How evenly the page is lit, by the paper's grey under a closing: its darkest and its lightest
// (5th and 95th percentile).
Light lightOf(Pix *grey, int dpi)
{
    Pix *map = nullptr;
    if (pixGetBackgroundGrayMapMorph(grey, nullptr, 4, closingSize(dpi), &map) != 0 || !map)
        throw std::bad_alloc();
    PixPtr owned(map);
    l_uint32 dark = 0, light = 255;
    pixGetRankValue(map, 1, 0.05f, &dark);
    pixGetRankValue(map, 1, 0.95f, &light);
    light = std::min<l_uint32>(light, 255); // the rank's value may fall past the last bin
    dark = std::min(dark, light);
    return {light - dark > kEvenLightSpread ? Evening::Tiles : Evening::PaperOnly, light};
}

// Uneven light evened out, and the paper then made white: on grey paper, every white speck is an
// object of its own to recognition's layout analysis, which a speckled page can keep busy for
// minutes, beyond the reach of its cancel callback. Evenly lit paper is only made white: evening
// it gains nothing and takes some of the strokes' ink away.
PixPtr evened(Pix *grey, Evening how, int dpi, l_uint32 paper = 255)
{
    if (how == Evening::PaperOnly) {
        PixPtr even = checked(pixCopy(nullptr, grey));
        // Ink keeps its darkness relative to the paper, as the other ways leave it.
        pixGammaTRC(even.get(), even.get(), 1.0f, 0, std::max(1, int(paper)));
        return even;
    }
    PixPtr even = checked(how == Evening::Tiles ? pixBackgroundNormSimple(grey, nullptr, nullptr)
                                                : pixBackgroundNormMorph(grey, nullptr, 4, closingSize(dpi), kEvenedPaper));
    pixGammaTRC(even.get(), even.get(), 1.0f, 0, kEvenedPaper);
    return even;
}

PixPtr binaryOf(Pix *even)
{
    return checked(pixThresholdToBinary(even, 140 * 255 / kEvenedPaper));
}

// Dust (specks smaller than a full stop) painted over in paper white; the letters keep their
// own grey edges, which recognition reads better than a binary image.
void removeSpecks(Pix *even, Pix *binary, int dpi)
{
    const int speck = std::max(2, int(std::lround(dpi / 72.0))); // a full stop is about a point across
    PixPtr specks = checked(pixSelectBySize(binary, speck, speck, 8, L_SELECT_IF_BOTH, L_SELECT_IF_LT, nullptr));
    PixPtr around = checked(pixDilateBrick(nullptr, specks.get(), 3, 3));
    pixPaintThroughMask(even, around.get(), 0, 0, 255);
}

Image jpegOf(Pix *raster, int dpi, int quality)
{
    const float scale = std::min(1.0f, float(kPictureDpi) / float(dpi));
    PixPtr small = checked(scale < 1.0f ? pixScale(raster, scale, scale) : pixClone(raster));
    const int w = pixGetWidth(small.get()), h = pixGetHeight(small.get());
    const bool grey = pixGetDepth(small.get()) == 8;
    const int n = grey ? 1 : 3;
    std::vector<unsigned char> samples(size_t(w) * size_t(h) * size_t(n));
    const l_uint32 *data = pixGetData(small.get());
    const int wpl = pixGetWpl(small.get());
    for (int y = 0; y < h; ++y) {
        const l_uint32 *row = data + ptrdiff_t(y) * wpl;
        unsigned char *out = samples.data() + size_t(y) * size_t(w) * size_t(n);
        for (int x = 0; x < w; ++x) {
            if (grey) {
                out[x] = GET_DATA_BYTE(row, x);
            } else {
                const l_uint32 p = row[x];
                out[3 * x] = (p >> 24) & 0xFF;
                out[3 * x + 1] = (p >> 16) & 0xFF;
                out[3 * x + 2] = (p >> 8) & 0xFF;
            }
        }
    }
    Image image;
    image.kind = ImageKind::Jpeg;
    image.data = encodeJpeg(samples.data(), w, h, n, ptrdiff_t(w) * n, quality);
    image.pixelWidth = w;
    image.pixelHeight = h;
    return image;
}

void turn(PixPtr &pix, int quarterTurns)
{
    if (quarterTurns)
        pix = checked(pixRotateOrth(pix.get(), quarterTurns));
}

void straighten(PixPtr &pix, float degrees)
{
    if (degrees != 0)
        pix = checked(pixRotate(pix.get(), float(degrees * kPi / 180), L_ROTATE_AREA_MAP, L_BRING_IN_WHITE, 0, 0));
}

float skewOf(Pix *binary)
{
    float angle = 0, confidence = 0;
    if (pixFindSkew(binary, &angle, &confidence) != 0)
        return 0;
    if (confidence < kLeastSkewConfidence || std::fabs(angle) < kLeastSkewDegrees)
        return 0;
    return angle;
}

// The page as recognition reads it, and its binary image for the rules and the pictures.
struct Prepared {
    PixPtr grey;
    PixPtr binary;
};

// An evened page straightened and its specks painted over.
Prepared prepared(PixPtr even, float skewDegrees, int dpi)
{
    straighten(even, skewDegrees);
    Prepared page{std::move(even), nullptr};
    page.binary = binaryOf(page.grey.get());
    removeSpecks(page.grey.get(), page.binary.get(), dpi);
    return page;
}

// A reading this unsure may have gone wrong: the page upside down, or its light badly evened.
bool doubtful(const Recognition &r)
{
    return r.meanConfidence() < kDoubtfulConfidence;
}

std::vector<PixelBox> wordBoxes(const Recognition &r)
{
    std::vector<PixelBox> out;
    for (const RecognizedParagraph &p : r.paragraphs)
        for (const RecognizedLine &l : p.lines)
            for (const RecognizedWord &w : l.words)
                out.push_back(w.box);
    return out;
}

float meanConfidence(const RecognizedLine &l)
{
    double sum = 0;
    for (const RecognizedWord &w : l.words)
        sum += w.confidence;
    return l.words.empty() ? 0.0f : float(sum / double(l.words.size()));
}

void dropNoise(Recognition &r)
{
    for (RecognizedParagraph &p : r.paragraphs) {
        for (RecognizedLine &l : p.lines)
            std::erase_if(l.words, [](const RecognizedWord &w) { return w.text.find_first_not_of(" \t") == std::string::npos; });
        std::erase_if(p.lines, [](const RecognizedLine &l) { return l.words.empty() || meanConfidence(l) < kLeastLineConfidence; });
    }
    std::erase_if(r.paragraphs, [](const RecognizedParagraph &p) { return p.lines.empty(); });
}

l_uint32 paperAround(Pix *rgb, const PixelBox &b)
{
    const int w = pixGetWidth(rgb), h = pixGetHeight(rgb);
    const int margin = 3;
    std::vector<int> channel[3];
    auto sample = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= w || y >= h)
            return;
        l_uint32 p = 0;
        pixGetPixel(rgb, x, y, &p);
        for (int c = 0; c < 3; ++c)
            channel[c].push_back(int((p >> (24 - 8 * c)) & 0xFF));
    };
    const int step = 2;
    for (int x = b.x0 - margin; x <= b.x1 + margin; x += step) {
        sample(x, b.y0 - margin);
        sample(x, b.y1 + margin);
    }
    for (int y = b.y0 - margin; y <= b.y1 + margin; y += step) {
        sample(b.x0 - margin, y);
        sample(b.x1 + margin, y);
    }
    if (channel[0].empty())
        return 0xFFFFFF00;
    l_uint32 colour = 0;
    for (int c = 0; c < 3; ++c) {
        // The brighter half of the ring: paper, not the ink of a neighbouring word.
        auto &v = channel[c];
        auto upper = v.begin() + ptrdiff_t(v.size() * 3 / 4);
        std::nth_element(v.begin(), upper, v.end());
        colour |= l_uint32(*upper) << (24 - 8 * c);
    }
    return colour;
}

} // namespace

double recognitionCost(Pix *raster)
{
    // One part for the page's area (the layout analysis), one for its text: strokes, counted
    // where every fourth row enters ink. A megapixel costs about as much as 550 such strokes.
    constexpr int kRowStep = 4;
    constexpr double kPixelsPerStroke = 1800;
    constexpr l_uint32 kInk = 128;
    const int w = pixGetWidth(raster), h = pixGetHeight(raster);
    const bool grey = pixGetDepth(raster) == 8;
    const l_uint32 *data = pixGetData(raster);
    const int wpl = pixGetWpl(raster);
    double strokes = 0;
    for (int y = 0; y < h; y += kRowStep) {
        const l_uint32 *row = data + ptrdiff_t(y) * wpl;
        bool inInk = false;
        for (int x = 0; x < w; ++x) {
            const l_uint32 value = grey ? GET_DATA_BYTE(row, x) : (row[x] >> 16) & 0xFF; // green
            const bool ink = value < kInk;
            strokes += double(ink && !inInk);
            inInk = ink;
        }
    }
    return strokes + double(w) * double(h) / kPixelsPerStroke;
}

void paintOverWords(Pix *rgb, const std::vector<PixelBox> &words)
{
    std::vector<l_uint32> colours;
    colours.reserve(words.size());
    for (const PixelBox &b : words) // all colours first: a painted box must not colour the next
        colours.push_back(paperAround(rgb, b));
    for (size_t i = 0; i < words.size(); ++i) {
        const PixelBox &b = words[i];
        Box *box = boxCreate(b.x0 - 1, b.y0 - 1, b.x1 - b.x0 + 2, b.y1 - b.y0 + 2);
        pixSetInRectArbitrary(rgb, box, colours[i]);
        boxDestroy(&box);
    }
}

ScanResult processScan(TextRecognizer *recognizer, ScanRequest request, const std::function<bool()> &cancel)
{
    ScanResult result;
    result.dpi = request.dpi;
    PixPtr raster = std::move(request.raster);
    PixPtr grey = greyOf(raster.get());
    std::vector<PixelBox> words = request.knownWords;
    PixPtr binary;
    if (request.recognise && recognizer) {
        // Each step of the preparation takes a good part of a second on a large page: the
        // budget is looked at between them, as Tesseract looks at it between words.
        auto outOfTime = [&] { return result.text.cancelled = result.text.cancelled || cancel(); };
        const Light light = lightOf(grey.get(), request.dpi);
        PixPtr even = evened(grey.get(), light.evening, request.dpi, light.paper);
        if (outOfTime())
            return result;
        result.skewDegrees = skewOf(binaryOf(even.get()).get());
        straighten(raster, result.skewDegrees);
        Prepared page = prepared(std::move(even), result.skewDegrees, request.dpi);
        if (outOfTime())
            return result;
        result.text = recognizer->recognize(page.grey.get(), request.dpi, cancel);
        // Text on its side is read by Tesseract as vertical writing, with confidence, but the
        // layout needs it upright: the orientation detection tells a turned page from a script
        // written in columns.
        const bool sideways = result.text.sideways;
        const int turns = !outOfTime() && (sideways || doubtful(result.text))
                              ? recognizer->uprightTurns(page.grey.get(), request.dpi)
                              : 0;
        if (turns != 0) {
            PixPtr turned = checked(pixRotateOrth(page.grey.get(), turns));
            Recognition again = recognizer->recognize(turned.get(), request.dpi, cancel);
            if (again.cancelled || (sideways && !again.sideways && again.wordCount() > 0)
                || again.meanConfidence() > result.text.meanConfidence()) {
                result.text = std::move(again);
                result.quarterTurns = turns;
                page.grey = std::move(turned);
                turn(raster, turns);
                turn(page.binary, turns);
            }
        }
        // Tiles take faint, blurred strokes for paper and wash them out, and layout analysis
        // then loses whole lines; the closing sees no stroke as paper. Kept where it reads more.
        if (light.evening == Evening::Tiles && doubtful(result.text) && !outOfTime()) {
            Prepared other = prepared(evened(grey.get(), Evening::Closing, request.dpi), result.skewDegrees, request.dpi);
            turn(other.grey, result.quarterTurns);
            turn(other.binary, result.quarterTurns);
            Recognition again = recognizer->recognize(other.grey.get(), request.dpi, cancel);
            if (again.cancelled || again.confidentChars() > result.text.confidentChars()) {
                result.text = std::move(again);
                page = std::move(other);
            }
        }
        if (result.text.cancelled)
            return result;
        binary = std::move(page.binary);
        dropNoise(result.text);
        words = wordBoxes(result.text);
    } else {
        const Light light = lightOf(grey.get(), request.dpi);
        binary = binaryOf(evened(grey.get(), light.evening, request.dpi, light.paper).get());
    }
    result.width = pixGetWidth(raster.get());
    result.height = pixGetHeight(raster.get());
    result.rules = findRules(binary.get(), request.dpi);
    if (request.pictures)
        for (const PixelBox &b : findPictures(binary.get(), request.dpi, words, result.rules)) {
            Box *box = boxCreate(b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0);
            PixPtr cut(pixClipRectangle(raster.get(), box, nullptr));
            boxDestroy(&box);
            if (cut)
                result.pictures.push_back({b, jpegOf(cut.get(), request.dpi, request.jpegQuality)});
        }
    if (request.background) {
        PixPtr page = checked(pixGetDepth(raster.get()) == 32 ? pixCopy(nullptr, raster.get())
                                                              : pixConvertTo32(raster.get()));
        paintOverWords(page.get(), words);
        result.background = jpegOf(page.get(), request.dpi, request.jpegQuality);
    }
    return result;
}

} // namespace conv::doc
