/*
 * Stands between a page's drawing calls and another device, noting straight rules and filled boxes
 * on the way. For a fill or stroke, MuPDF walks the path and its callbacks gather transformed
 * points into the subpaths of a `Walk`; these are then judged one by one and added to the caller's
 * `RecordedPaths`. A path that is not kept is still handed to the target. Once `overflow` is set,
 * both lists stay empty and later paths are no longer walked.
 */
#include "PathRecorder.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace conv::doc {

namespace {

// More shapes than this on one page is a drawing or a chart, not table rules.
constexpr size_t MaxShapes = 20000;
// Thicker than this, a filled rectangle is an area (shading), not a rule.
constexpr float RuleThickness = 2.5f;

// `super` has to stay the first member: callbacks get an `fz_device *` and cast it straight back
// to `Recorder *`. MuPDF allocates the memory and no constructor or destructor runs, so members
// must be plain data.
struct Recorder {
    fz_device super;
    fz_device *target;
    RecordedPaths *out;
};

// `ctm` has no default and must be set before the walk, since points are transformed as they
// arrive.
struct Walk {
    fz_matrix ctm;
    std::vector<fz_point> points; // of the current subpath, transformed
    std::vector<std::vector<fz_point>> subpaths;
    bool curved = false;
    bool failed = false; // out of memory: nothing of this path is kept
};

// The walker's callbacks run inside MuPDF's C code, where no C++ exception may pass.
template <class F>
void guarded(void *arg, F f) noexcept
{
    auto &w = *static_cast<Walk *>(arg);
    try {
        f(w);
    } catch (...) {
        w.failed = true;
    }
}

// A lone point, such as a move with nothing drawn after it, is dropped. Each kept subpath
// therefore has at least two points, which recordFill relies on when it reads `sub[0]`.
void closeSubpath(Walk &w)
{
    if (w.points.size() > 1)
        w.subpaths.push_back(std::move(w.points));
    w.points.clear();
}

void moveTo(fz_context *, void *arg, float x, float y)
{
    guarded(arg, [&](Walk &w) {
        closeSubpath(w);
        w.points.push_back(fz_transform_point_xy(x, y, w.ctm));
    });
}
void lineTo(fz_context *, void *arg, float x, float y)
{
    guarded(arg, [&](Walk &w) { w.points.push_back(fz_transform_point_xy(x, y, w.ctm)); });
}
void curveTo(fz_context *, void *arg, float, float, float, float, float, float)
{
    // The flag is enough: recordFill and recordStroke drop a path with a curve in it whole, so the
    // missing points do no harm.
    static_cast<Walk *>(arg)->curved = true;
}
void closePath(fz_context *, void *arg)
{
    guarded(arg, [&](Walk &w) {
        // Repeating the first point makes the closing edge a segment like the others; a stroked
        // box would otherwise lose its last side.
        if (!w.points.empty())
            w.points.push_back(w.points.front());
        closeSubpath(w);
    });
}
void rectTo(fz_context *, void *arg, float x0, float y0, float x1, float y1)
{
    guarded(arg, [&](Walk &w) {
        closeSubpath(w);
        for (auto [x, y] : {std::pair{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}})
            w.points.push_back(fz_transform_point_xy(x, y, w.ctm));
        closeSubpath(w);
    });
}

// The null entries are optional callbacks for shorter curve forms; MuPDF reports those as full
// curves instead, so they also reach curveTo.
const fz_path_walker Walker = {moveTo, lineTo, curveTo, closePath, nullptr, nullptr, nullptr, rectTo};

// Allows a drift of less than half a unit: (10, 20) to (90, 20.4) is straight, (10, 20) to (90,
// 21) is not.
bool straight(fz_point a, fz_point b) { return std::fabs(a.x - b.x) < 0.5f || std::fabs(a.y - b.y) < 0.5f; }

uint32_t rgbOf(fz_context *ctx, fz_colorspace *cs, const float *color, fz_color_params params)
{
    if (!cs || !color)
        return 0;
    float rgb[3] = {0, 0, 0};
    fz_convert_color(ctx, cs, color, fz_device_rgb(ctx), rgb, nullptr, params);
    auto byte = [](float v) { return uint32_t(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f); };
    return byte(rgb[0]) << 16 | byte(rgb[1]) << 8 | byte(rgb[2]);
}

// Each channel must be at least 246: 0xF6F6F6 passes, 0xF5F5F5 does not.
bool nearWhite(uint32_t c) { return ((c >> 16) & 0xFF) > 245 && ((c >> 8) & 0xFF) > 245 && (c & 0xFF) > 245; }

// Stops recording the page's shapes: a drawing, or no memory left for them.
void giveUp(RecordedPaths &out) noexcept
{
    out.overflow = true;
    out.rules.clear();
    out.fills.clear();
}

// The limit counts rules and fills together. One shape beyond it empties both lists, and the first
// test then turns away what is left of the same path.
void keep(RecordedPaths &out, std::vector<Shape> &list, const Shape &s)
{
    if (out.overflow)
        return;
    if (out.rules.size() + out.fills.size() >= MaxShapes) {
        giveUp(out);
        return;
    }
    list.push_back(s);
}

// The path's subpaths in device space; false when it could not be walked.
bool walk(fz_context *ctx, const fz_path *path, Walk &w)
{
    // The `Walk` belongs to the caller, so a MuPDF error jumping back here skips no destructor of
    // it.
    fz_try(ctx)
    {
        fz_walk_path(ctx, path, &Walker, &w);
    }
    fz_catch(ctx)
    {
        w.failed = true;
    }
    // MuPDF makes no call at the end of a path, so a last subpath left open is stored here. That
    // may allocate, hence the guard and the fresh look at `failed`.
    if (!w.failed)
        guarded(&w, [](Walk &walked) { closeSubpath(walked); });
    return !w.failed;
}

void recordFill(fz_context *ctx, RecordedPaths &out, const fz_path *path, fz_matrix ctm, uint32_t rgb) noexcept
{
    try {
        Walk w;
        w.ctm = ctm;
        if (!walk(ctx, path, w) || w.curved)
            return;
        for (const auto &sub : w.subpaths) {
            // A closed rectangle has five points, or six when the path draws back to its start and
            // is then closed as well. A longer subpath ends the work on this path; boxes kept from
            // earlier subpaths stay.
            if (sub.size() > 6)
                return;
            bool box = true;
            Rect b{sub[0].x, sub[0].y, sub[0].x, sub[0].y};
            for (size_t i = 1; i < sub.size(); ++i) {
                box = box && straight(sub[i - 1], sub[i]);
                b.x0 = std::min(b.x0, sub[i].x);
                b.y0 = std::min(b.y0, sub[i].y);
                b.x1 = std::max(b.x1, sub[i].x);
                b.y1 = std::max(b.y1, sub[i].y);
            }
            if (!box || (b.width() < 0.01f && b.height() < 0.01f) || nearWhite(rgb))
                continue;
            // The thinner side decides: a 200 by 1 box is a rule, a 200 by 15 box a fill.
            keep(out, std::min(b.width(), b.height()) <= RuleThickness ? out.rules : out.fills, {b, rgb});
        }
    } catch (...) {
        giveUp(out);
    }
}

// Each straight segment becomes a rule of its own, so a stroked rectangle gives four. Slanted
// segments are skipped singly, while a curve drops the whole path.
void recordStroke(fz_context *ctx, RecordedPaths &out, const fz_path *path, fz_matrix ctm, float width,
                  uint32_t rgb) noexcept
{
    try {
        Walk w;
        w.ctm = ctm;
        if (nearWhite(rgb) || width > 2 * RuleThickness || !walk(ctx, path, w) || w.curved)
            return;
        for (const auto &sub : w.subpaths)
            for (size_t i = 1; i < sub.size(); ++i) {
                fz_point a = sub[i - 1], b = sub[i];
                if (!straight(a, b))
                    continue;
                Rect box{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
                // Among others, this drops the zero-length closing segment of a path that had
                // already returned to its start.
                if (box.width() < 0.5f && box.height() < 0.5f)
                    continue;
                // The stroke's width is added across the line, not along it: (10, 20) to (110, 20)
                // with width 1 gives y from 19.5 to 20.5 and leaves x alone.
                if (box.width() < box.height()) {
                    box.x0 -= width / 2;
                    box.x1 += width / 2;
                } else {
                    box.y0 -= width / 2;
                    box.y1 += width / 2;
                }
                keep(out, out.rules, {box, rgb});
            }
    } catch (...) {
        giveUp(out);
    }
}

void fillPath(fz_context *ctx, fz_device *dev, const fz_path *path, int evenOdd, fz_matrix ctm, fz_colorspace *cs,
              const float *color, float alpha, fz_color_params params)
{
    auto *r = reinterpret_cast<Recorder *>(dev);
    if (alpha > 0.1f && !r->out->overflow)
        recordFill(ctx, *r->out, path, ctm, rgbOf(ctx, cs, color, params));
    fz_fill_path(ctx, r->target, path, evenOdd, ctm, cs, color, alpha, params);
}

void strokePath(fz_context *ctx, fz_device *dev, const fz_path *path, const fz_stroke_state *stroke, fz_matrix ctm,
                fz_colorspace *cs, const float *color, float alpha, fz_color_params params)
{
    auto *r = reinterpret_cast<Recorder *>(dev);
    // The width is scaled by the matrix, and a hairline of width 0 counts as 0.5. Nothing else of
    // the stroke state is read, so a dashed line is noted as one unbroken rule.
    if (alpha > 0.1f && !r->out->overflow)
        recordStroke(ctx, *r->out, path, ctm, std::max(0.5f, stroke->linewidth * fz_matrix_expansion(ctm)),
                     rgbOf(ctx, cs, color, params));
    fz_stroke_path(ctx, r->target, path, stroke, ctm, cs, color, alpha, params);
}

// Everything else goes on unchanged.
Recorder *self(fz_device *dev) { return reinterpret_cast<Recorder *>(dev); }

// Recorded boxes are not cut to the clip: a shape reaching past it keeps its full extent in the
// record.
void clipPath(fz_context *ctx, fz_device *dev, const fz_path *p, int eo, fz_matrix m, fz_rect s)
{
    fz_clip_path(ctx, self(dev)->target, p, eo, m, s);
}
void clipStrokePath(fz_context *ctx, fz_device *dev, const fz_path *p, const fz_stroke_state *st, fz_matrix m, fz_rect s)
{
    fz_clip_stroke_path(ctx, self(dev)->target, p, st, m, s);
}
void fillText(fz_context *ctx, fz_device *dev, const fz_text *t, fz_matrix m, fz_colorspace *cs, const float *c,
              float a, fz_color_params cp)
{
    fz_fill_text(ctx, self(dev)->target, t, m, cs, c, a, cp);
}
void strokeText(fz_context *ctx, fz_device *dev, const fz_text *t, const fz_stroke_state *st, fz_matrix m,
                fz_colorspace *cs, const float *c, float a, fz_color_params cp)
{
    fz_stroke_text(ctx, self(dev)->target, t, st, m, cs, c, a, cp);
}
void clipText(fz_context *ctx, fz_device *dev, const fz_text *t, fz_matrix m, fz_rect s)
{
    fz_clip_text(ctx, self(dev)->target, t, m, s);
}
void clipStrokeText(fz_context *ctx, fz_device *dev, const fz_text *t, const fz_stroke_state *st, fz_matrix m, fz_rect s)
{
    fz_clip_stroke_text(ctx, self(dev)->target, t, st, m, s);
}
void ignoreText(fz_context *ctx, fz_device *dev, const fz_text *t, fz_matrix m)
{
    fz_ignore_text(ctx, self(dev)->target, t, m);
}
void fillShade(fz_context *ctx, fz_device *dev, fz_shade *sh, fz_matrix m, float a, fz_color_params cp)
{
    fz_fill_shade(ctx, self(dev)->target, sh, m, a, cp);
}
void fillImage(fz_context *ctx, fz_device *dev, fz_image *img, fz_matrix m, float a, fz_color_params cp)
{
    fz_fill_image(ctx, self(dev)->target, img, m, a, cp);
}
void fillImageMask(fz_context *ctx, fz_device *dev, fz_image *img, fz_matrix m, fz_colorspace *cs, const float *c,
                   float a, fz_color_params cp)
{
    fz_fill_image_mask(ctx, self(dev)->target, img, m, cs, c, a, cp);
}
void clipImageMask(fz_context *ctx, fz_device *dev, fz_image *img, fz_matrix m, fz_rect s)
{
    fz_clip_image_mask(ctx, self(dev)->target, img, m, s);
}
void popClip(fz_context *ctx, fz_device *dev) { fz_pop_clip(ctx, self(dev)->target); }
void beginMask(fz_context *ctx, fz_device *dev, fz_rect area, int lum, fz_colorspace *cs, const float *bc,
               fz_color_params cp)
{
    fz_begin_mask(ctx, self(dev)->target, area, lum, cs, bc, cp);
}
void endMask(fz_context *ctx, fz_device *dev) { fz_end_mask(ctx, self(dev)->target); }
void beginGroup(fz_context *ctx, fz_device *dev, fz_rect area, fz_colorspace *cs, int iso, int ko, int bm, float a)
{
    fz_begin_group(ctx, self(dev)->target, area, cs, iso, ko, bm, a);
}
void endGroup(fz_context *ctx, fz_device *dev) { fz_end_group(ctx, self(dev)->target); }
int beginTile(fz_context *ctx, fz_device *dev, fz_rect area, fz_rect view, float xs, float ys, fz_matrix m, int id)
{
    // The result must go back to the interpreter: it tells whether the target already has this
    // tile and its content can be skipped.
    return fz_begin_tile_id(ctx, self(dev)->target, area, view, xs, ys, m, id);
}
void endTile(fz_context *ctx, fz_device *dev) { fz_end_tile(ctx, self(dev)->target); }
void renderFlags(fz_context *ctx, fz_device *dev, int set, int clear) { fz_render_flags(ctx, self(dev)->target, set, clear); }
void defaultColorspaces(fz_context *ctx, fz_device *dev, fz_default_colorspaces *d)
{
    fz_set_default_colorspaces(ctx, self(dev)->target, d);
}
void beginLayer(fz_context *ctx, fz_device *dev, const char *name) { fz_begin_layer(ctx, self(dev)->target, name); }
void endLayer(fz_context *ctx, fz_device *dev) { fz_end_layer(ctx, self(dev)->target); }

} // namespace

fz_device *newPathRecorder(fz_context *ctx, fz_device *target, RecordedPaths *out)
{
    // MuPDF skips a callback left null without an error, so a call not hooked here does not reach
    // the target. No close hook is set either: closing this device does not close the target.
    auto *r = fz_new_derived_device(ctx, Recorder);
    r->target = target;
    r->out = out;
    r->super.hints = target->hints; // the interpreter reads what the real consumer wants
    r->super.fill_path = fillPath;
    r->super.stroke_path = strokePath;
    r->super.clip_path = clipPath;
    r->super.clip_stroke_path = clipStrokePath;
    r->super.fill_text = fillText;
    r->super.stroke_text = strokeText;
    r->super.clip_text = clipText;
    r->super.clip_stroke_text = clipStrokeText;
    r->super.ignore_text = ignoreText;
    r->super.fill_shade = fillShade;
    r->super.fill_image = fillImage;
    r->super.fill_image_mask = fillImageMask;
    r->super.clip_image_mask = clipImageMask;
    r->super.pop_clip = popClip;
    r->super.begin_mask = beginMask;
    r->super.end_mask = endMask;
    r->super.begin_group = beginGroup;
    r->super.end_group = endGroup;
    r->super.begin_tile = beginTile;
    r->super.end_tile = endTile;
    r->super.render_flags = renderFlags;
    r->super.set_default_colorspaces = defaultColorspaces;
    r->super.begin_layer = beginLayer;
    r->super.end_layer = endLayer;
    return &r->super;
}

} // namespace conv::doc
