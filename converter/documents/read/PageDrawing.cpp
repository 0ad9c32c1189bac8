/*
 * Renders an area of a page to a cropped PNG or JPEG holding all but the text, and on request
 * without images or chosen paths. renderWithoutText() puts a filter device in front of MuPDF's
 * draw device and runs the page through it; each callback forwards its call or drops it. Clips,
 * masks, groups and tiles are forwarded in full, because their begin and end calls must stay
 * paired in the target. The pixmap starts out white, and the later helpers rely on that to find
 * the inked part, test it for colour and crop it before encoding.
 */
#include "PageDrawing.h"

#include "MupdfHandle.h"

#include <algorithm>
#include <cstring>

namespace conv::doc {

namespace {

// A device that passes everything but text (and, unless `images`, images) on to `target`.
// Text clips are passed on: they clip, not draw. Images inside mask definitions and pattern
// cells are always passed on: they shape what is drawn. Glyphs standing where `glyphs` has
// one are drawn.
struct DrawingFilter {
    // Has to stay the first member: MuPDF hands each callback a pointer to super, and self() casts
    // it back to the whole filter.
    fz_device super;
    // Borrowed, not owned: newFilter() sets no drop or close callback, so the target must outlive
    // the filter and be closed by its owner.
    fz_device *target;
    int hidden; // depth inside mask definitions and pattern cells
    int images; // pass images on
    const GlyphPlaces *glyphs;
    PathsLeftOut *leftOut;
};

DrawingFilter *self(fz_device *dev) { return reinterpret_cast<DrawingFilter *>(dev); }
fz_device *target(fz_device *dev) { return self(dev)->target; }
bool passImages(fz_device *dev) { return self(dev)->images || self(dev)->hidden > 0; }

// Whether the path is one the reader draws instead.
bool leftOut(fz_context *ctx, fz_device *dev, const fz_path *path, const fz_stroke_state *stroke, fz_matrix ctm)
{
    // take() is asked last, so a path inside a mask definition or pattern cell is never matched:
    // there it shapes other drawing. The box is measured with the ctm of the run, and the flag
    // tells a stroke from a fill.
    PathsLeftOut *left = self(dev)->leftOut;
    return left && !left->empty() && self(dev)->hidden == 0
           && left->take(paintedBox(ctx, path, stroke, ctm), stroke != nullptr);
}
void fillPath(fz_context *ctx, fz_device *dev, const fz_path *path, int evenOdd, fz_matrix ctm,
              fz_colorspace *cs, const float *color, float alpha, fz_color_params params)
{
    if (!leftOut(ctx, dev, path, nullptr, ctm))
        fz_fill_path(ctx, target(dev), path, evenOdd, ctm, cs, color, alpha, params);
}
void strokePath(fz_context *ctx, fz_device *dev, const fz_path *path, const fz_stroke_state *stroke,
                fz_matrix ctm, fz_colorspace *cs, const float *color, float alpha, fz_color_params params)
{
    if (!leftOut(ctx, dev, path, stroke, ctm))
        fz_stroke_path(ctx, target(dev), path, stroke, ctm, cs, color, alpha, params);
}
void clipPath(fz_context *ctx, fz_device *dev, const fz_path *path, int evenOdd, fz_matrix ctm, fz_rect scissor)
{
    fz_clip_path(ctx, target(dev), path, evenOdd, ctm, scissor);
}
void clipStrokePath(fz_context *ctx, fz_device *dev, const fz_path *path, const fz_stroke_state *stroke,
                    fz_matrix ctm, fz_rect scissor)
{
    fz_clip_stroke_path(ctx, target(dev), path, stroke, ctm, scissor);
}
// The glyphs of `text` that stand where the filter's glyphs do; nullptr when none does.
fz_text *keptGlyphs(fz_context *ctx, fz_device *dev, const fz_text *text, fz_matrix ctm)
{
    const GlyphPlaces *keep = self(dev)->glyphs;
    if (!keep || keep->empty())
        return nullptr;
    fz_text *kept = nullptr;
    // kept is changed inside fz_try and read in fz_catch, which is reached by longjmp; fz_var
    // keeps its value from being lost in a register.
    fz_var(kept);
    fz_try(ctx)
    {
        for (const fz_text_span *span = text->head; span; span = span->next)
            for (int i = 0; i < span->len; ++i) {
                const fz_text_item &item = span->items[i];
                // contains() rather than take(): a place may match more than once, so two glyphs
                // drawn at one origin, such as a fill and a stroke of the same letter, are both
                // kept.
                if (!keep->contains(glyphOrigin(item, ctm)))
                    continue;
                if (!kept)
                    kept = fz_new_text(ctx);
                // The span's matrix has the size and slant all its glyphs share; the position of
                // each is in its item, so it is put into e and f before the glyph is added.
                fz_matrix trm = span->trm;
                trm.e = item.x;
                trm.f = item.y;
                fz_show_glyph(ctx, kept, span->font, trm, item.gid, item.ucs, span->wmode, span->bidi_level,
                              fz_bidi_direction(span->markup_dir), fz_text_language(span->language));
            }
    }
    fz_catch(ctx)
    {
        fz_drop_text(ctx, kept);
        fz_rethrow(ctx);
    }
    return kept;
}

// Shared by fillText() and strokeText(), which differ only in the call they pass as draw. The kept
// text is a new object owned here, so fz_always drops it whether or not draw fails.
template <class Draw>
void drawKept(fz_context *ctx, fz_device *dev, const fz_text *text, fz_matrix ctm, Draw draw)
{
    fz_text *kept = keptGlyphs(ctx, dev, text, ctm);
    if (!kept)
        return;
    fz_try(ctx)
        draw(kept);
    fz_always(ctx)
        fz_drop_text(ctx, kept);
    fz_catch(ctx)
        fz_rethrow(ctx);
}

void fillText(fz_context *ctx, fz_device *dev, const fz_text *text, fz_matrix ctm, fz_colorspace *cs,
              const float *color, float alpha, fz_color_params params)
{
    drawKept(ctx, dev, text, ctm,
             [&](fz_text *kept) { fz_fill_text(ctx, target(dev), kept, ctm, cs, color, alpha, params); });
}
void strokeText(fz_context *ctx, fz_device *dev, const fz_text *text, const fz_stroke_state *stroke, fz_matrix ctm,
                fz_colorspace *cs, const float *color, float alpha, fz_color_params params)
{
    drawKept(ctx, dev, text, ctm,
             [&](fz_text *kept) { fz_stroke_text(ctx, target(dev), kept, stroke, ctm, cs, color, alpha, params); });
}
// The whole text is passed on, whatever glyphs holds. A later pop_clip is forwarded without a
// check, so a clip dropped here would leave the target popping one it never got.
void clipText(fz_context *ctx, fz_device *dev, const fz_text *text, fz_matrix ctm, fz_rect scissor)
{
    fz_clip_text(ctx, target(dev), text, ctm, scissor);
}
void clipStrokeText(fz_context *ctx, fz_device *dev, const fz_text *text, const fz_stroke_state *stroke,
                    fz_matrix ctm, fz_rect scissor)
{
    fz_clip_stroke_text(ctx, target(dev), text, stroke, ctm, scissor);
}
void beginLayer(fz_context *ctx, fz_device *dev, const char *name) { fz_begin_layer(ctx, target(dev), name); }
void endLayer(fz_context *ctx, fz_device *dev) { fz_end_layer(ctx, target(dev)); }
void fillShade(fz_context *ctx, fz_device *dev, fz_shade *shade, fz_matrix ctm, float alpha, fz_color_params params)
{
    fz_fill_shade(ctx, target(dev), shade, ctm, alpha, params);
}
void fillImage(fz_context *ctx, fz_device *dev, fz_image *image, fz_matrix ctm, float alpha, fz_color_params params)
{
    if (passImages(dev))
        fz_fill_image(ctx, target(dev), image, ctm, alpha, params);
}
void fillImageMask(fz_context *ctx, fz_device *dev, fz_image *image, fz_matrix ctm, fz_colorspace *cs,
                   const float *color, float alpha, fz_color_params params)
{
    if (passImages(dev))
        fz_fill_image_mask(ctx, target(dev), image, ctm, cs, color, alpha, params);
}
void clipImageMask(fz_context *ctx, fz_device *dev, fz_image *image, fz_matrix ctm, fz_rect scissor)
{
    fz_clip_image_mask(ctx, target(dev), image, ctm, scissor);
}
void popClip(fz_context *ctx, fz_device *dev) { fz_pop_clip(ctx, target(dev)); }
void beginMask(fz_context *ctx, fz_device *dev, fz_rect area, int luminosity, fz_colorspace *cs,
               const float *bc, fz_color_params params)
{
    // Counted rather than flagged, because a pattern cell may stand inside a mask definition, and
    // the reverse. The content the mask is applied to comes after endMask(), so it is filtered as
    // usual.
    ++self(dev)->hidden;
    fz_begin_mask(ctx, target(dev), area, luminosity, cs, bc, params);
}
void endMask(fz_context *ctx, fz_device *dev)
{
    --self(dev)->hidden;
    fz_end_mask(ctx, target(dev));
}
void beginGroup(fz_context *ctx, fz_device *dev, fz_rect area, fz_colorspace *cs, int isolated, int knockout,
                int blendmode, float alpha)
{
    fz_begin_group(ctx, target(dev), area, cs, isolated, knockout, blendmode, alpha);
}
void endGroup(fz_context *ctx, fz_device *dev) { fz_end_group(ctx, target(dev)); }
int beginTile(fz_context *ctx, fz_device *dev, fz_rect area, fz_rect view, float xstep, float ystep,
              fz_matrix ctm, int id)
{
    // endTile() takes this back. The target's answer is returned unchanged: a value other than 0
    // tells the caller that the tile is cached and its content need not be run.
    ++self(dev)->hidden;
    return fz_begin_tile_id(ctx, target(dev), area, view, xstep, ystep, ctm, id);
}
void endTile(fz_context *ctx, fz_device *dev)
{
    --self(dev)->hidden;
    fz_end_tile(ctx, target(dev));
}
void renderFlags(fz_context *ctx, fz_device *dev, int set, int clear) { fz_render_flags(ctx, target(dev), set, clear); }
void defaultColorspaces(fz_context *ctx, fz_device *dev, fz_default_colorspaces *cs)
{
    fz_set_default_colorspaces(ctx, target(dev), cs);
}

// Throws (MuPDF error).
fz_device *newFilter(fz_context *ctx, fz_device *target, bool images, const GlyphPlaces *glyphs,
                     PathsLeftOut *leftOut)
{
    // The memory comes zeroed, and MuPDF skips a callback that is null, so device calls not listed
    // below are dropped without an error.
    DrawingFilter *f = fz_new_derived_device(ctx, DrawingFilter);
    f->target = target;
    f->hidden = 0;
    f->images = images ? 1 : 0;
    f->glyphs = glyphs;
    f->leftOut = leftOut;
    f->super.hints = target->hints;
    f->super.begin_layer = beginLayer;
    f->super.end_layer = endLayer;
    f->super.fill_path = fillPath;
    f->super.stroke_path = strokePath;
    f->super.clip_path = clipPath;
    f->super.clip_stroke_path = clipStrokePath;
    f->super.fill_text = fillText;
    f->super.stroke_text = strokeText;
    f->super.clip_text = clipText;
    f->super.clip_stroke_text = clipStrokeText;
    f->super.fill_shade = fillShade;
    f->super.fill_image = fillImage;
    f->super.fill_image_mask = fillImageMask;
    f->super.clip_image_mask = clipImageMask;
    f->super.pop_clip = popClip;
    f->super.begin_mask = beginMask;
    f->super.end_mask = endMask;
    f->super.begin_group = beginGroup;
    f->super.end_group = endGroup;
    f->super.begin_tile = beginTile;
    f->super.end_tile = endTile;
    f->super.render_flags = renderFlags;
    f->super.set_default_colorspaces = defaultColorspaces;
    return &f->super;
}

// Whether `n` bytes from `p` are all 255, the white the pixmap is cleared to: most rows of a
// page's drawing. Each byte equal to the next, told by memcmp, is far quicker than byte by byte.
bool blank(const unsigned char *p, size_t n)
{
    return n == 0 || (p[0] == 255 && std::memcmp(p, p + 1, n - 1) == 0);
}

// The part of the pixmap (in its own coordinates) that is not white; empty when all is.
fz_irect inkBox(fz_context *ctx, fz_pixmap *pix)
{
    const int w = fz_pixmap_width(ctx, pix), h = fz_pixmap_height(ctx, pix);
    const int n = fz_pixmap_components(ctx, pix);
    const ptrdiff_t stride = fz_pixmap_stride(ctx, pix);
    const unsigned char *s = fz_pixmap_samples(ctx, pix);
    // Starts inside out, so min and max take the first inked row as it is; if none is found x1
    // stays 0 and the result is the empty rectangle.
    int x0 = w, y0 = h, x1 = 0, y1 = 0;
    const ptrdiff_t bytes = ptrdiff_t(w) * n;
    for (int y = 0; y < h; ++y) {
        const unsigned char *row = s + y * stride;
        if (blank(row, size_t(bytes)))
            continue;
        // Samples of 250 and above count as white, so faint traces do not widen the box. The
        // indices are bytes and become columns on division by n: with n = 3, first = 7 and last =
        // 10 give x0 = 2 and x1 = 4, x1 being exclusive.
        ptrdiff_t first = 0, last = bytes - 1;
        while (first < bytes && row[first] >= 250)
            ++first;
        if (first == bytes)
            continue;
        // Needs no lower bound: first has already found a sample below 250 in this row, and last
        // stops there at the latest.
        while (row[last] >= 250)
            --last;
        x0 = std::min(x0, int(first / n));
        x1 = std::max(x1, int(last / n) + 1);
        y0 = std::min(y0, y);
        y1 = y + 1;
    }
    const int ox = fz_pixmap_x(ctx, pix), oy = fz_pixmap_y(ctx, pix);
    if (x1 <= x0 || y1 <= y0)
        return fz_empty_irect;
    return {ox + x0, oy + y0, ox + x1, oy + y1};
}

// Whether the part `box` of an RGB pixmap has only greys: most drawings (rules, frames, black
// glyphs) are, and a grey picture is a third of the pixels to pack.
bool onlyGreys(fz_context *ctx, fz_pixmap *pix, fz_irect box)
{
    const ptrdiff_t stride = fz_pixmap_stride(ctx, pix);
    const unsigned char *s = fz_pixmap_samples(ctx, pix) + (box.y0 - fz_pixmap_y(ctx, pix)) * stride
                             + ptrdiff_t(box.x0 - fz_pixmap_x(ctx, pix)) * 3;
    const size_t bytes = size_t(box.x1 - box.x0) * 3;
    for (int y = 0; y < box.y1 - box.y0; ++y) {
        const unsigned char *p = s + y * stride;
        if (blank(p, bytes))
            continue;
        for (int x = 0; x < box.x1 - box.x0; ++x, p += 3)
            if (p[0] != p[1] || p[1] != p[2])
                return false;
    }
    return true;
}

// A copy of the part `box` (in the pixmap's coordinates) of an RGB pixmap, in grey when `grey`.
// Throws MupdfError.
PixmapPtr cropped(fz_context *ctx, fz_pixmap *src, fz_irect box, bool grey)
{
    const int w = box.x1 - box.x0, h = box.y1 - box.y0;
    PixmapPtr owned = fzMake<PixmapPtr>(ctx, [&] {
        return fz_new_pixmap(ctx, grey ? fz_device_gray(ctx) : fz_device_rgb(ctx), w, h, nullptr, 0);
    });
    fz_pixmap *dst = owned.get();
    const int n = fz_pixmap_components(ctx, src);
    const ptrdiff_t ss = fz_pixmap_stride(ctx, src), ds = fz_pixmap_stride(ctx, dst);
    const unsigned char *s = fz_pixmap_samples(ctx, src) + (box.y0 - fz_pixmap_y(ctx, src)) * ss
                             + ptrdiff_t(box.x0 - fz_pixmap_x(ctx, src)) * n;
    unsigned char *d = fz_pixmap_samples(ctx, dst);
    for (int y = 0; y < h; ++y) {
        if (!grey) {
            std::memcpy(d + y * ds, s + y * ss, size_t(w) * size_t(n));
            continue;
        }
        const unsigned char *from = s + y * ss;
        unsigned char *to = d + y * ds;
        if (blank(from, size_t(w) * size_t(n))) {
            std::memset(to, 255, size_t(w));
            continue;
        }
        // One component stands for all three, which is right only because the caller asks for grey
        // after onlyGreys() has found them equal in this box.
        for (int x = 0; x < w; ++x)
            to[x] = from[ptrdiff_t(x) * n];
    }
    return owned;
}

} // namespace

Image renderWithoutText(fz_context *ctx, DrawingSource source, fz_matrix toPage, const Rect &area, float dpi,
                        bool images, const ImagePolicy &policy, fz_cookie *cookie, Rect *drawn,
                        const GlyphPlaces *glyphs, PathsLeftOut *leftOut)
{
    // PDF points are 1/72 inch: at 144 dpi the factor is 2, and an area from 72 to 144 points
    // covers pixels 144 to 288. The box keeps that offset, so pixmap coordinates are page
    // coordinates times scale.
    const fz_matrix scale = fz_scale(dpi / 72, dpi / 72);
    const fz_irect box = fz_round_rect(fz_transform_rect(fz_rect{area.x0, area.y0, area.x1, area.y1}, scale));
    if (fz_is_empty_irect(box))
        throw std::runtime_error("empty drawing area");
    PixmapPtr pixmap = fzMake<PixmapPtr>(ctx, [&] { return fz_new_pixmap_with_bbox(ctx, fz_device_rgb(ctx), box, nullptr, 0); });
    fzCall(ctx, [&] { fz_clear_pixmap_with_value(ctx, pixmap.get(), 255); });
    // Drawn in the page as read: a page read turned is drawn turned.
    DevicePtr draw = fzMake<DevicePtr>(ctx, [&] { return fz_new_draw_device(ctx, fz_concat(toPage, scale), pixmap.get()); });
    // Declared after draw, so it is destroyed before the device it points to.
    DevicePtr filter = fzMake<DevicePtr>(ctx, [&] { return newFilter(ctx, draw.get(), images, glyphs, leftOut); });
    // A display list plays back only what falls into the pixmap.
    const fz_rect scissor = fz_transform_rect(fz_rect_from_irect(box), fz_invert_matrix(fz_concat(toPage, scale)));
    // The run uses the identity matrix, as toPage and scale sit in the draw device. So the filter
    // sees coordinates from before both, and glyphs and leftOut have to be given in that space.
    fzCall(ctx, [&] {
        if (source.list)
            fz_run_display_list(ctx, source.list, filter.get(), fz_identity, scissor, cookie);
        else
            fz_run_page(ctx, source.page, filter.get(), fz_identity, cookie);
        fz_close_device(ctx, filter.get());
        fz_close_device(ctx, draw.get());
    });
    // Only the part with something on it: a page's drawing is often a rule or two.
    const fz_irect inked = inkBox(ctx, pixmap.get());
    Image image;
    // Nothing but white: the image comes back without data or size set, and *drawn is left
    // untouched.
    if (fz_is_empty_irect(inked))
        return image;
    PixmapPtr ink = cropped(ctx, pixmap.get(), inked, onlyGreys(ctx, pixmap.get(), inked));
    const int components = fz_pixmap_components(ctx, ink.get());
    image.pixelWidth = fz_pixmap_width(ctx, ink.get());
    image.pixelHeight = fz_pixmap_height(ctx, ink.get());
    // Back from pixels to the coordinates of area: at 144 dpi, ink from pixel 150 to 170 lies at
    // 75 to 85 points.
    const fz_rect back = fz_transform_rect(fz_rect_from_irect(inked), fz_invert_matrix(scale));
    *drawn = {back.x0, back.y0, back.x1, back.y1};
    // A grey crop has one byte a pixel and so at most 256 values, which looksPhotographic() does
    // not count as many: it ends up as PNG. Only a coloured drawing with more than 256 sampled
    // colours becomes JPEG.
    if (policy.photosAsJpeg && looksPhotographic(ctx, ink.get())) {
        image.kind = ImageKind::Jpeg;
        image.data = encodeJpeg(fz_pixmap_samples(ctx, ink.get()), image.pixelWidth, image.pixelHeight, components,
                                fz_pixmap_stride(ctx, ink.get()), policy.jpegQuality);
    } else {
        image.data = encodePng(fz_pixmap_samples(ctx, ink.get()), image.pixelWidth, image.pixelHeight, components,
                               fz_pixmap_stride(ctx, ink.get()));
    }
    return image;
}

} // namespace conv::doc
