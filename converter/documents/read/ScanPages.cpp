/*
 * Renders a page to a raster for recognition and puts the results back on the page. `renderRaster`
 * draws through MuPDF and copies the samples into a Leptonica image; `placeScan` later takes the
 * recognised text, rules and pictures, measured in pixels of such a raster, and scales them to
 * points at 72 per inch. The `dpi` in the result must therefore be that of the raster its boxes
 * were measured on.
 */
#include "ScanPages.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace conv::doc {

namespace {

// Ascender to descender of common text faces, in ems.
constexpr float kLineHeightEm = 0.93f;
// Recognition knows no typeface; a sans face reads cleanly in any reader.
constexpr const char *kRecognisedFamily = "Helvetica";

Rect toPoints(const PixelBox &b, float scale)
{
    return {float(b.x0) * scale, float(b.y0) * scale, float(b.x1) * scale, float(b.y1) * scale};
}

// Builds one span for the whole line, since a single style covers it. The size comes from the
// measured text height, or from the height of the line's box when there is none.
Line lineOf(const RecognizedLine &rl, float scale, int dpi)
{
    Line line;
    line.bbox = toPoints(rl.box, scale);
    line.baseline = float(rl.baseline) * scale;
    TextStyle style;
    style.family = kRecognisedFamily;
    style.size = recognisedSize(rl.height > 0 ? rl.height : float(rl.box.y1 - rl.box.y0), dpi);
    Span span{style, {}};
    for (size_t i = 0; i < rl.words.size(); ++i) {
        const RecognizedWord &w = rl.words[i];
        if (i > 0) // a blank across the gap, as a PDF's text has between its words
            span.glyphs.push_back({U' ', float(rl.words[i - 1].box.x1) * scale, float(w.box.x0) * scale});
        const std::u32string chars = decodeUtf8(w.text);
        // Symbol boxes are used only when there is one for each decoded character. Otherwise the
        // word's width is shared out evenly: three characters from 10 to 40 get 10-20, 20-30 and
        // 30-40.
        const bool ownBoxes = w.symbols.size() == chars.size();
        const float x0 = float(w.box.x0) * scale, x1 = float(w.box.x1) * scale;
        for (size_t k = 0; k < chars.size(); ++k) {
            Glyph g{chars[k], 0, 0};
            if (ownBoxes) {
                g.x0 = float(w.symbols[k].x0) * scale;
                g.x1 = float(w.symbols[k].x1) * scale;
            } else {
                g.x0 = x0 + (x1 - x0) * float(k) / float(chars.size());
                g.x1 = x0 + (x1 - x0) * float(k + 1) / float(chars.size());
            }
            span.glyphs.push_back(g);
        }
    }
    line.spans.push_back(std::move(span));
    return line;
}

} // namespace

float recognisedSize(float height, int dpi)
{
    const float points = height * 72.0f / float(dpi) / kLineHeightEm;
    return std::max(1.0f, std::round(points * 2) / 2);
}

PixPtr renderRaster(fz_context *ctx, fz_page *page, fz_rect bounds, int dpi, bool colour, fz_cookie *cookie)
{
    const float s = float(dpi) / 72.0f;
    const fz_matrix ctm = fz_concat(fz_translate(-bounds.x0, -bounds.y0), fz_scale(s, s));
    const fz_irect area = fz_round_rect(fz_transform_rect(bounds, ctm));
    PixmapPtr pix = fzMake<PixmapPtr>(ctx, [&] {
        return fz_new_pixmap_with_bbox(ctx, colour ? fz_device_rgb(ctx) : fz_device_gray(ctx), area, nullptr, 0);
    });
    // The pixmap has no alpha and starts with undefined content; 255 makes the paper white.
    fzCall(ctx, [&] { fz_clear_pixmap_with_value(ctx, pix.get(), 255); });
    DevicePtr dev = fzMake<DevicePtr>(ctx, [&] { return fz_new_draw_device(ctx, fz_identity, pix.get()); });
    fzCall(ctx, [&] {
        fz_run_page(ctx, page, dev.get(), ctm, cookie);
        fz_close_device(ctx, dev.get());
    });
    // An abort makes MuPDF stop early without raising an error, so the cookie must be checked or a
    // half-drawn page would pass as complete.
    if (cookie && cookie->abort)
        throw std::runtime_error("aborted");
    const int w = fz_pixmap_width(ctx, pix.get()), h = fz_pixmap_height(ctx, pix.get());
    const int n = fz_pixmap_components(ctx, pix.get());
    const unsigned char *samples = fz_pixmap_samples(ctx, pix.get());
    const ptrdiff_t stride = fz_pixmap_stride(ctx, pix.get());
    PixPtr out = checked(pixCreate(w, h, colour ? 32 : 8));
    l_uint32 *data = pixGetData(out.get());
    // Leptonica counts a row in 32-bit words, MuPDF's stride is in bytes; rows of both may be
    // padded, so each is stepped by its own measure.
    const int wpl = pixGetWpl(out.get());
    for (int y = 0; y < h; ++y) {
        const unsigned char *in = samples + stride * y;
        l_uint32 *row = data + ptrdiff_t(y) * wpl;
        for (int x = 0; x < w; ++x) {
            // Leptonica keeps red in the highest byte of a 32-bit pixel, then green and blue. Grey
            // bytes go through its macro, which takes care of the byte order within a word.
            if (colour)
                row[x] = (l_uint32(in[x * n]) << 24) | (l_uint32(in[x * n + 1]) << 16) | (l_uint32(in[x * n + 2]) << 8);
            else
                SET_DATA_BYTE(row, x, in[x * n]);
        }
    }
    pixSetResolution(out.get(), dpi, dpi);
    return out;
}

// With `recognised`, the old blocks, size, rules and fills all give way to the raster's. Without
// it only picture blocks go, and the page's text and size stay. The scan's rules are added in both
// cases.
void placeScan(Page &page, const ScanResult &result, const ScanPlacement &placement)
{
    const float scale = 72.0f / float(result.dpi);
    // The scan itself leaves the blocks: its text and its pictures come from the raster.
    std::erase_if(page.blocks, [&](const Block &b) { return b.kind == Block::Picture || placement.recognised; });
    if (placement.recognised) {
        page.width = float(result.width) * scale;
        page.height = float(result.height) * scale;
        page.rules.clear();
        page.fills.clear();
        for (const RecognizedParagraph &p : result.text.paragraphs) {
            Block block;
            block.kind = Block::Text;
            for (const RecognizedLine &l : p.lines)
                block.text.lines.push_back(lineOf(l, scale, result.dpi));
            // Needs at least one line in the paragraph. Starting from the first line's box keeps
            // the page's origin out of the union.
            block.bbox = block.text.lines.front().bbox;
            for (const Line &l : block.text.lines)
                block.bbox.unite(l.bbox);
            block.text.bbox = block.bbox;
            page.blocks.push_back(std::move(block));
        }
    }
    for (const PixelBox &b : result.rules.horizontal)
        page.rules.push_back({toPoints(b, scale), 0});
    for (const PixelBox &b : result.rules.vertical)
        page.rules.push_back({toPoints(b, scale), 0});
    // A background takes the place of separate picture blocks, hence the return. If it was asked
    // for but holds no data, the pictures are still placed when `pictures` is set.
    if (placement.background && !result.background.data.empty()) {
        page.background = result.background;
        page.backgroundBox = {0, 0, float(result.width) * scale, float(result.height) * scale};
        return;
    }
    if (placement.pictures)
        for (const ScanResult::Picture &p : result.pictures) {
            Block picture;
            picture.kind = Block::Picture;
            picture.bbox = toPoints(p.box, scale);
            picture.image = p.image;
            insertByPosition(page.blocks, std::move(picture));
        }
}

} // namespace conv::doc
