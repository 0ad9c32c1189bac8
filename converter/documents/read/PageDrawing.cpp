#include "PageDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>

namespace conv::doc {

namespace {

// A device that passes everything but text on to `target` (when there is one) and records the
// paths painted outside masks and pattern cells. Text clips are passed on: they clip, not draw.
struct DrawingFilter {
    fz_device super;
    fz_device *target;
    PageDrawing *record; // or nullptr
    fz_point origin;
    int hidden;          // depth inside mask definitions and pattern cells
    int images;          // pass images on
    int text;            // pass text on
};

DrawingFilter *self(fz_device *dev) { return reinterpret_cast<DrawingFilter *>(dev); }

struct PathShape {
    fz_matrix ctm;
    fz_point start, last;
    bool axisAligned;
};

void shapeMove(fz_context *, void *arg, float x, float y)
{
    auto *s = static_cast<PathShape *>(arg);
    s->start = s->last = fz_transform_point_xy(x, y, s->ctm);
}

void shapeTo(PathShape *s, fz_point p)
{
    if (std::fabs(p.x - s->last.x) > 0.5f && std::fabs(p.y - s->last.y) > 0.5f)
        s->axisAligned = false;
    s->last = p;
}

void shapeLine(fz_context *, void *arg, float x, float y)
{
    auto *s = static_cast<PathShape *>(arg);
    shapeTo(s, fz_transform_point_xy(x, y, s->ctm));
}

void shapeCurve(fz_context *, void *arg, float, float, float, float, float x3, float y3)
{
    auto *s = static_cast<PathShape *>(arg);
    s->axisAligned = false;
    s->last = fz_transform_point_xy(x3, y3, s->ctm);
}

void shapeClose(fz_context *, void *arg)
{
    auto *s = static_cast<PathShape *>(arg);
    shapeTo(s, s->start);
}

void recordPath(fz_context *ctx, DrawingFilter *f, const fz_path *path, const fz_stroke_state *stroke,
                fz_matrix ctm, fz_colorspace *cs, const float *color, float alpha, fz_color_params params)
{
    if (!f->record || f->hidden > 0 || f->record->incomplete || alpha <= 0)
        return;
    static const fz_path_walker walker = {shapeMove, shapeLine, shapeCurve, shapeClose,
                                          nullptr,   nullptr,   nullptr,    nullptr};
    PathShape shape{ctm, {0, 0}, {0, 0}, true};
    fz_walk_path(ctx, path, &walker, &shape);
    // The stroke's half width, not MuPDF's bound, which allows for the longest miter.
    fz_rect r = fz_bound_path(ctx, path, nullptr, ctm);
    if (stroke)
        r = fz_expand_rect(r, std::max(stroke->linewidth, 1.0f) * fz_matrix_expansion(ctm) / 2);
    float rgb[3] = {0, 0, 0};
    if (cs)
        fz_convert_color(ctx, cs, color, fz_device_rgb(ctx), rgb, nullptr, params);
    DrawnPath p;
    p.box = {r.x0 - f->origin.x, r.y0 - f->origin.y, r.x1 - f->origin.x, r.y1 - f->origin.y};
    p.axisAligned = shape.axisAligned;
    p.stroked = stroke != nullptr;
    p.white = rgb[0] > 0.95f && rgb[1] > 0.95f && rgb[2] > 0.95f;
    try {
        f->record->paths.push_back(p);
    } catch (const std::bad_alloc &) {
        f->record->incomplete = true;
    }
}

void fillPath(fz_context *ctx, fz_device *dev, const fz_path *path, int evenOdd, fz_matrix ctm,
              fz_colorspace *cs, const float *color, float alpha, fz_color_params params)
{
    recordPath(ctx, self(dev), path, nullptr, ctm, cs, color, alpha, params);
    if (self(dev)->target)
        fz_fill_path(ctx, self(dev)->target, path, evenOdd, ctm, cs, color, alpha, params);
}

void strokePath(fz_context *ctx, fz_device *dev, const fz_path *path, const fz_stroke_state *stroke,
                fz_matrix ctm, fz_colorspace *cs, const float *color, float alpha, fz_color_params params)
{
    recordPath(ctx, self(dev), path, stroke, ctm, cs, color, alpha, params);
    if (self(dev)->target)
        fz_stroke_path(ctx, self(dev)->target, path, stroke, ctm, cs, color, alpha, params);
}

void clipPath(fz_context *ctx, fz_device *dev, const fz_path *path, int evenOdd, fz_matrix ctm, fz_rect scissor)
{
    if (self(dev)->target)
        fz_clip_path(ctx, self(dev)->target, path, evenOdd, ctm, scissor);
}

void clipStrokePath(fz_context *ctx, fz_device *dev, const fz_path *path, const fz_stroke_state *stroke,
                    fz_matrix ctm, fz_rect scissor)
{
    if (self(dev)->target)
        fz_clip_stroke_path(ctx, self(dev)->target, path, stroke, ctm, scissor);
}

void fillText(fz_context *ctx, fz_device *dev, const fz_text *text, fz_matrix ctm, fz_colorspace *cs,
              const float *color, float alpha, fz_color_params params)
{
    if (self(dev)->target && self(dev)->text)
        fz_fill_text(ctx, self(dev)->target, text, ctm, cs, color, alpha, params);
}

void strokeText(fz_context *ctx, fz_device *dev, const fz_text *text, const fz_stroke_state *stroke, fz_matrix ctm,
                fz_colorspace *cs, const float *color, float alpha, fz_color_params params)
{
    if (self(dev)->target && self(dev)->text)
        fz_stroke_text(ctx, self(dev)->target, text, stroke, ctm, cs, color, alpha, params);
}

void ignoreText(fz_context *ctx, fz_device *dev, const fz_text *text, fz_matrix ctm)
{
    if (self(dev)->target && self(dev)->text)
        fz_ignore_text(ctx, self(dev)->target, text, ctm);
}

void beginLayer(fz_context *ctx, fz_device *dev, const char *name)
{
    if (self(dev)->target)
        fz_begin_layer(ctx, self(dev)->target, name);
}

void endLayer(fz_context *ctx, fz_device *dev)
{
    if (self(dev)->target)
        fz_end_layer(ctx, self(dev)->target);
}

void clipText(fz_context *ctx, fz_device *dev, const fz_text *text, fz_matrix ctm, fz_rect scissor)
{
    if (self(dev)->target)
        fz_clip_text(ctx, self(dev)->target, text, ctm, scissor);
}

void clipStrokeText(fz_context *ctx, fz_device *dev, const fz_text *text, const fz_stroke_state *stroke,
                    fz_matrix ctm, fz_rect scissor)
{
    if (self(dev)->target)
        fz_clip_stroke_text(ctx, self(dev)->target, text, stroke, ctm, scissor);
}

void recordImage(DrawingFilter *f, fz_rect r)
{
    if (!f->record || f->hidden > 0)
        return;
    f->record->images = true;
    f->record->imageBox.unite({r.x0 - f->origin.x, r.y0 - f->origin.y, r.x1 - f->origin.x, r.y1 - f->origin.y});
}

void fillShade(fz_context *ctx, fz_device *dev, fz_shade *shade, fz_matrix ctm, float alpha, fz_color_params params)
{
    DrawingFilter *f = self(dev);
    if (f->record && f->hidden == 0)
        recordImage(f, fz_bound_shade(ctx, shade, ctm));
    if (f->target)
        fz_fill_shade(ctx, f->target, shade, ctm, alpha, params);
}

void fillImage(fz_context *ctx, fz_device *dev, fz_image *image, fz_matrix ctm, float alpha, fz_color_params params)
{
    DrawingFilter *f = self(dev);
    recordImage(f, fz_transform_rect(fz_unit_rect, ctm));
    if (f->target && (f->images || f->hidden > 0))
        fz_fill_image(ctx, f->target, image, ctm, alpha, params);
}

void fillImageMask(fz_context *ctx, fz_device *dev, fz_image *image, fz_matrix ctm, fz_colorspace *cs,
                   const float *color, float alpha, fz_color_params params)
{
    DrawingFilter *f = self(dev);
    recordImage(f, fz_transform_rect(fz_unit_rect, ctm));
    if (f->target && (f->images || f->hidden > 0))
        fz_fill_image_mask(ctx, f->target, image, ctm, cs, color, alpha, params);
}

void clipImageMask(fz_context *ctx, fz_device *dev, fz_image *image, fz_matrix ctm, fz_rect scissor)
{
    if (self(dev)->target)
        fz_clip_image_mask(ctx, self(dev)->target, image, ctm, scissor);
}

void popClip(fz_context *ctx, fz_device *dev)
{
    if (self(dev)->target)
        fz_pop_clip(ctx, self(dev)->target);
}

void beginMask(fz_context *ctx, fz_device *dev, fz_rect area, int luminosity, fz_colorspace *cs,
               const float *bc, fz_color_params params)
{
    ++self(dev)->hidden;
    if (self(dev)->target)
        fz_begin_mask(ctx, self(dev)->target, area, luminosity, cs, bc, params);
}

void endMask(fz_context *ctx, fz_device *dev)
{
    --self(dev)->hidden;
    if (self(dev)->target)
        fz_end_mask(ctx, self(dev)->target);
}

void beginGroup(fz_context *ctx, fz_device *dev, fz_rect area, fz_colorspace *cs, int isolated, int knockout,
                int blendmode, float alpha)
{
    if (self(dev)->target)
        fz_begin_group(ctx, self(dev)->target, area, cs, isolated, knockout, blendmode, alpha);
}

void endGroup(fz_context *ctx, fz_device *dev)
{
    if (self(dev)->target)
        fz_end_group(ctx, self(dev)->target);
}

int beginTile(fz_context *ctx, fz_device *dev, fz_rect area, fz_rect view, float xstep, float ystep,
              fz_matrix ctm, int id)
{
    ++self(dev)->hidden;
    if (self(dev)->target)
        return fz_begin_tile_id(ctx, self(dev)->target, area, view, xstep, ystep, ctm, id);
    return 1; // recording only: the cell's contents are not needed
}

void endTile(fz_context *ctx, fz_device *dev)
{
    --self(dev)->hidden;
    if (self(dev)->target)
        fz_end_tile(ctx, self(dev)->target);
}

void renderFlags(fz_context *ctx, fz_device *dev, int set, int clear)
{
    if (self(dev)->target)
        fz_render_flags(ctx, self(dev)->target, set, clear);
}

void defaultColorspaces(fz_context *ctx, fz_device *dev, fz_default_colorspaces *cs)
{
    if (self(dev)->target)
        fz_set_default_colorspaces(ctx, self(dev)->target, cs);
}

// Throws (MuPDF error).
fz_device *newFilter(fz_context *ctx, fz_device *target, PageDrawing *record, fz_point origin, bool images,
                     bool text)
{
    DrawingFilter *f = fz_new_derived_device(ctx, DrawingFilter);
    f->target = target;
    f->record = record;
    f->origin = origin;
    f->hidden = 0;
    f->images = images ? 1 : 0;
    f->text = text ? 1 : 0;
    f->super.hints = target ? target->hints : 0; // what the target does not need (images for text)
    f->super.fill_text = fillText;
    f->super.stroke_text = strokeText;
    f->super.ignore_text = ignoreText;
    f->super.begin_layer = beginLayer;
    f->super.end_layer = endLayer;
    f->super.fill_path = fillPath;
    f->super.stroke_path = strokePath;
    f->super.clip_path = clipPath;
    f->super.clip_stroke_path = clipStrokePath;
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

// Owners of the MuPDF objects made here; they live outside the fz_try frames that fill them.
struct Devices {
    fz_context *ctx;
    fz_device *filter = nullptr;
    fz_device *draw = nullptr;
    fz_pixmap *pixmap = nullptr;
    fz_buffer *png = nullptr;
    ~Devices()
    {
        fz_drop_device(ctx, filter);
        fz_drop_device(ctx, draw);
        fz_drop_pixmap(ctx, pixmap);
        fz_drop_buffer(ctx, png);
    }
};

// The part of the pixmap (in its own coordinates) that is not white; empty when all is.
fz_irect inkBox(fz_context *ctx, fz_pixmap *pix)
{
    const int w = fz_pixmap_width(ctx, pix), h = fz_pixmap_height(ctx, pix);
    const int n = fz_pixmap_components(ctx, pix);
    const ptrdiff_t stride = fz_pixmap_stride(ctx, pix);
    const unsigned char *s = fz_pixmap_samples(ctx, pix);
    int x0 = w, y0 = h, x1 = 0, y1 = 0;
    const ptrdiff_t bytes = ptrdiff_t(w) * n;
    for (int y = 0; y < h; ++y) {
        const unsigned char *row = s + y * stride;
        ptrdiff_t first = 0, last = bytes - 1;
        while (first < bytes && row[first] >= 250)
            ++first;
        if (first == bytes)
            continue;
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

// A copy of the part `box` (in the pixmap's coordinates) of an RGB pixmap. Throws (MuPDF error).
fz_pixmap *cropped(fz_context *ctx, fz_pixmap *src, fz_irect box)
{
    const int w = box.x1 - box.x0, h = box.y1 - box.y0;
    fz_pixmap *dst = fz_new_pixmap(ctx, fz_device_rgb(ctx), w, h, nullptr, 0);
    const int n = fz_pixmap_components(ctx, src);
    const ptrdiff_t ss = fz_pixmap_stride(ctx, src), ds = fz_pixmap_stride(ctx, dst);
    const unsigned char *s = fz_pixmap_samples(ctx, src) + (box.y0 - fz_pixmap_y(ctx, src)) * ss
                             + ptrdiff_t(box.x0 - fz_pixmap_x(ctx, src)) * n;
    unsigned char *d = fz_pixmap_samples(ctx, dst);
    for (int y = 0; y < h; ++y)
        std::memcpy(d + y * ds, s + y * ss, size_t(w) * size_t(n));
    return dst;
}

} // namespace

fz_device *newDrawingRecorder(fz_context *ctx, fz_device *target, PageDrawing *record, fz_point origin)
{
    return newFilter(ctx, target, record, origin, true, true);
}

Image renderWithoutText(fz_context *ctx, fz_page *page, fz_rect area, float dpi, bool images,
                        const ImagePolicy &policy, fz_cookie *cookie, fz_rect *drawn)
{
    Devices d{ctx};
    fz_pixmap *ink = nullptr; // the part with ink
    bool failed = false, white = false, photo = false;
    char message[256] = {0};
    fz_irect box = fz_empty_irect, inked = fz_empty_irect;
    const fz_matrix scale = fz_scale(dpi / 72, dpi / 72);
    fz_var(d.filter);
    fz_var(d.draw);
    fz_var(d.pixmap);
    fz_var(d.png);
    fz_var(ink);
    fz_var(failed);
    fz_var(white);
    fz_var(photo);
    fz_var(box);
    fz_var(inked);
    fz_try(ctx)
    {
        box = fz_round_rect(fz_transform_rect(area, scale));
        if (fz_is_empty_irect(box))
            fz_throw(ctx, FZ_ERROR_GENERIC, "empty drawing area");
        d.pixmap = fz_new_pixmap_with_bbox(ctx, fz_device_rgb(ctx), box, nullptr, 0);
        fz_clear_pixmap_with_value(ctx, d.pixmap, 255);
        d.draw = fz_new_draw_device(ctx, scale, d.pixmap);
        d.filter = newFilter(ctx, d.draw, nullptr, {0, 0}, images, false);
        fz_run_page(ctx, page, d.filter, fz_identity, cookie);
        fz_close_device(ctx, d.filter);
        fz_close_device(ctx, d.draw);
        // Only the part with something on it: a page's drawing is often a rule or two.
        inked = inkBox(ctx, d.pixmap);
        white = fz_is_empty_irect(inked);
        if (!white) {
            ink = cropped(ctx, d.pixmap, inked);
            photo = policy.photosAsJpeg && looksPhotographic(ctx, ink);
            if (!photo)
                d.png = fz_new_buffer_from_pixmap_as_png(ctx, ink, fz_default_color_params);
        }
    }
    fz_catch(ctx)
    {
        failed = true;
        std::snprintf(message, sizeof message, "%s", fz_caught_message(ctx));
    }
    Image image;
    if (!failed && !white) {
        image.pixelWidth = fz_pixmap_width(ctx, ink);
        image.pixelHeight = fz_pixmap_height(ctx, ink);
        const fz_matrix back = fz_invert_matrix(scale);
        *drawn = fz_transform_rect(fz_rect_from_irect(inked), back);
        if (d.png) {
            unsigned char *data = nullptr;
            const size_t len = fz_buffer_storage(ctx, d.png, &data);
            image.data.assign(reinterpret_cast<const char *>(data), len);
        } else {
            image.kind = ImageKind::Jpeg;
            try {
                image.data = encodeJpeg(fz_pixmap_samples(ctx, ink), image.pixelWidth, image.pixelHeight, 3,
                                        fz_pixmap_stride(ctx, ink), policy.jpegQuality);
            } catch (const std::exception &e) {
                failed = true;
                std::snprintf(message, sizeof message, "%s", e.what());
            }
        }
    }
    fz_drop_pixmap(ctx, ink);
    if (failed)
        throw std::runtime_error(message);
    return image;
}

} // namespace conv::doc
