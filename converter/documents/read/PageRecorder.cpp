/*
 * Forms a MuPDF device that stands between the page interpreter and another device, the target,
 * and notes painted paths, picture areas and some glyph places in a PageRecord while the calls run
 * through to the target. Paths are walked into subpaths in device space, and the straight ones are
 * cut into rectangular pieces. Counters raised and lowered by the mask and tile calls tell whether
 * paint shows directly on the page. Once the page has run, rulesAndFills and drawnPaths turn the
 * record into shapes in page space, and drawsShapes judges the latter.
 */
#include "PageRecorder.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace conv::doc {

namespace {

// More shapes than this on one page is a drawing or a chart, not table rules.
constexpr size_t MaxShapes = 20000;

// MuPDF allocates this as plain memory and handles it as an fz_device, so super must stay the
// first member and no member may need a constructor. The target and the record are borrowed.
struct Recorder {
    fz_device super;
    fz_device *target;
    PageRecord *record;
    int masks; // depth inside mask definitions
    int tiles; // depth inside pattern cells
};

Recorder *self(fz_device *dev) { return reinterpret_cast<Recorder *>(dev); }
bool hidden(const Recorder *r) { return r->masks > 0 || r->tiles > 0; }

// State of one walk over a path, handed to the callbacks as their void pointer.
struct Walk {
    fz_matrix ctm;
    std::vector<fz_point> points; // of the current subpath, in device space
    std::vector<std::vector<fz_point>> subpaths;
    // One curve anywhere in the path sets this, and record then takes no pieces from the whole
    // path.
    bool curved = false;
    bool failed = false;
};

// The walker's callbacks run inside MuPDF's C code, where no C++ exception may pass.
template <class F>
void guarded(void *arg, F f) noexcept
{
    auto &w = *static_cast<Walk *>(arg);
    try {
        f(w);
    } catch (...) {
        // The walk itself goes on after a failure; record sees the flag afterwards and discards
        // what was gathered.
        w.failed = true;
    }
}

void closeSubpath(Walk &w)
{
    // A lone point, as left by a move with no line after it, has no segment and is dropped.
    if (w.points.size() > 1)
        w.subpaths.push_back(std::move(w.points));
    // A moved-from vector has no guaranteed content, so it is emptied before the next subpath uses
    // it.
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
void curveTo(fz_context *, void *arg, float, float, float, float, float x3, float y3)
{
    guarded(arg, [&](Walk &w) {
        // The end point alone is kept: the shape of the curve is not needed, since the path's box
        // comes from fz_bound_path.
        w.curved = true;
        w.points.push_back(fz_transform_point_xy(x3, y3, w.ctm));
    });
}
void closePath(fz_context *, void *arg)
{
    guarded(arg, [&](Walk &w) {
        // Repeating the first point makes the closing edge a segment like the others, so it is
        // tested and cut into pieces too.
        if (!w.points.empty())
            w.points.push_back(w.points.front());
        closeSubpath(w);
    });
}

// The null entries are MuPDF's optional callbacks. It then reports those segments through the
// first four, so a rectangle arrives as a move, three lines and a close.
const fz_path_walker Walker = {moveTo, lineTo, curveTo, closePath, nullptr, nullptr, nullptr, nullptr};

// Whether a segment runs along an axis, within half a device unit: (10, 20) to (200, 20.4) does,
// (10, 20) to (12, 23) does not. Two nearly equal points pass as well.
bool straight(fz_point a, fz_point b) { return std::fabs(a.x - b.x) <= 0.5f || std::fabs(a.y - b.y) <= 0.5f; }

uint32_t rgbOf(fz_context *ctx, fz_colorspace *cs, const float *color, fz_color_params params)
{
    // Paint without a colour counts as black.
    if (!cs || !color)
        return 0;
    float rgb[3] = {0, 0, 0};
    fz_convert_color(ctx, cs, color, fz_device_rgb(ctx), rgb, nullptr, params);
    // Clamping keeps a channel from spilling into its neighbour's bits; adding 0.5 rounds, so 0.5
    // gives 128.
    auto byte = [](float v) { return uint32_t(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f); };
    return byte(rgb[0]) << 16 | byte(rgb[1]) << 8 | byte(rgb[2]);
}

// Needs at least one point; closeSubpath stores no subpath with fewer than two.
Rect boxOf(const std::vector<fz_point> &points)
{
    Rect b{points[0].x, points[0].y, points[0].x, points[0].y};
    for (const fz_point &p : points) {
        b.x0 = std::min(b.x0, p.x);
        b.y0 = std::min(b.y0, p.y);
        b.x1 = std::max(b.x1, p.x);
        b.y1 = std::max(b.y1, p.y);
    }
    return b;
}

// The straight parts of a fill: each subpath that is a box (up to the first too long to be one).
void fillPieces(const Walk &w, PaintedPath &p)
{
    for (const auto &sub : w.subpaths) {
        // A rectangle ended by a close has five points, and six if a line had already led back to
        // its start.
        if (sub.size() > 6)
            return;
        bool box = true;
        for (size_t i = 1; i < sub.size(); ++i)
            box = box && straight(sub[i - 1], sub[i]);
        const Rect b = boxOf(sub);
        // One side may be zero, so a fill of 100 by 0 stays as a piece; a mere dot goes.
        if (box && (b.width() >= 0.01f || b.height() >= 0.01f))
            p.pieces.push_back(b);
    }
}

// The straight segments of a thin stroke, each a bar as wide as the stroke.
void strokePieces(const Walk &w, PaintedPath &p)
{
    // A thick stroke gives no pieces, but its path is still recorded with its box.
    if (p.strokeWidth > 2 * RuleThickness)
        return;
    for (const auto &sub : w.subpaths)
        for (size_t i = 1; i < sub.size(); ++i) {
            const fz_point a = sub[i - 1], b = sub[i];
            if (!straight(a, b))
                continue;
            Rect box{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
            // Too short in both directions to have a clear orientation.
            if (box.width() < 0.5f && box.height() < 0.5f)
                continue;
            // Widened across its direction and not at its ends: (10, 20) to (110, 20) with width 2
            // becomes the bar 10, 19, 110, 21.
            if (box.width() < box.height()) {
                box.x0 -= p.strokeWidth / 2;
                box.x1 += p.strokeWidth / 2;
            } else {
                box.y0 -= p.strokeWidth / 2;
                box.y1 += p.strokeWidth / 2;
            }
            p.pieces.push_back(box);
        }
}

// Notes a painted path; a path that cannot be noted leaves the record incomplete. Other MuPDF
// errors propagate, as from any device.
void record(fz_context *ctx, Recorder *r, const fz_path *path, const fz_stroke_state *stroke, fz_matrix ctm,
            fz_colorspace *cs, const float *color, float alpha, fz_color_params params)
{
    PageRecord &out = *r->record;
    // After one failure nothing more is noted, yet the callers still pass each path on to the
    // target.
    if (out.incomplete || alpha <= 0)
        return;
    // The stroke's half width, not MuPDF's bound, which allows for the longest miter.
    fz_rect bound = fz_bound_path(ctx, path, nullptr, ctm);
    const float expansion = fz_matrix_expansion(ctm);
    // A line width below 1 counts as 1 here. With an expansion of 1.5, width 4 adds 3 on each side
    // and width 0 adds 0.75.
    if (stroke)
        bound = fz_expand_rect(bound, std::max(stroke->linewidth, 1.0f) * expansion / 2);
    // MuPDF errors jump past C++ destructors, so calls that may raise one outside fz_try have to
    // come before the Walk and its vectors exist.
    const uint32_t rgb = rgbOf(ctx, cs, color, params);
    Walk w;
    w.ctm = ctm;
    fz_try(ctx)
        fz_walk_path(ctx, path, &Walker, &w);
    fz_catch(ctx)
        w.failed = true;
    try {
        // Leads a failed walk into the same handler as a failed allocation below; neither may
        // leave as an exception into MuPDF's C code.
        if (w.failed)
            throw std::bad_alloc();
        // The walk has no closing event of its own, so a last subpath without a close, such as a
        // single ruled line, would be lost here.
        closeSubpath(w);
        PaintedPath p;
        p.box = {bound.x0, bound.y0, bound.x1, bound.y1};
        p.stroked = stroke != nullptr;
        // Hairlines of width 0 get half a device unit, so their pieces have some thickness.
        p.strokeWidth = stroke ? std::max(0.5f, stroke->linewidth * expansion) : 0;
        p.color = rgb;
        p.alpha = alpha;
        // Fixed now, because the counters will have changed by the time the record is read.
        p.hidden = hidden(r);
        p.axisAligned = !w.curved;
        // Covers all subpaths, including long ones and thick strokes that yield no pieces.
        for (const auto &sub : w.subpaths)
            for (size_t i = 1; i < sub.size() && p.axisAligned; ++i)
                p.axisAligned = straight(sub[i - 1], sub[i]);
        if (!w.curved) {
            if (stroke)
                strokePieces(w, p);
            else
                fillPieces(w, p);
        }
        out.paths.push_back(std::move(p));
    } catch (...) {
        out.incomplete = true;
    }
}

void fillPath(fz_context *ctx, fz_device *dev, const fz_path *path, int evenOdd, fz_matrix ctm, fz_colorspace *cs,
              const float *color, float alpha, fz_color_params params)
{
    record(ctx, self(dev), path, nullptr, ctm, cs, color, alpha, params);
    fz_fill_path(ctx, self(dev)->target, path, evenOdd, ctm, cs, color, alpha, params);
}

void strokePath(fz_context *ctx, fz_device *dev, const fz_path *path, const fz_stroke_state *stroke, fz_matrix ctm,
                fz_colorspace *cs, const float *color, float alpha, fz_color_params params)
{
    record(ctx, self(dev), path, stroke, ctm, cs, color, alpha, params);
    fz_stroke_path(ctx, self(dev)->target, path, stroke, ctm, cs, color, alpha, params);
}

// Joins the area to the box of all visible pictures, shadings included. The area is not cut to the
// clip in force.
void recordImage(Recorder *r, fz_rect area)
{
    if (!hidden(r))
        r->record->imageBox.unite({area.x0, area.y0, area.x1, area.y1});
}

void fillShade(fz_context *ctx, fz_device *dev, fz_shade *sh, fz_matrix m, float a, fz_color_params cp)
{
    recordImage(self(dev), fz_bound_shade(ctx, sh, m));
    fz_fill_shade(ctx, self(dev)->target, sh, m, a, cp);
}
void fillImage(fz_context *ctx, fz_device *dev, fz_image *img, fz_matrix m, float a, fz_color_params cp)
{
    // MuPDF draws an image on the unit square mapped by the matrix: a scale of 200 by 100 moved to
    // (50, 60) covers 50, 60, 250, 160.
    recordImage(self(dev), fz_transform_rect(fz_unit_rect, m));
    // A picture inside a mask definition shapes the mask and is not itself seen; a target that
    // collects images would otherwise receive it like one of the page's own.
    if (self(dev)->masks == 0)
        fz_fill_image(ctx, self(dev)->target, img, m, a, cp);
}
void fillImageMask(fz_context *ctx, fz_device *dev, fz_image *img, fz_matrix m, fz_colorspace *cs, const float *c,
                   float a, fz_color_params cp)
{
    recordImage(self(dev), fz_transform_rect(fz_unit_rect, m));
    if (self(dev)->masks == 0)
        fz_fill_image_mask(ctx, self(dev)->target, img, m, cs, c, a, cp);
}
void beginMask(fz_context *ctx, fz_device *dev, fz_rect area, int lum, fz_colorspace *cs, const float *bc,
               fz_color_params cp)
{
    // A depth rather than a flag, as definitions can nest. It falls again at the end of the
    // definition, so the content painted through the mask counts as visible.
    ++self(dev)->masks;
    fz_begin_mask(ctx, self(dev)->target, area, lum, cs, bc, cp);
}
void endMask(fz_context *ctx, fz_device *dev)
{
    --self(dev)->masks;
    fz_end_mask(ctx, self(dev)->target);
}
int beginTile(fz_context *ctx, fz_device *dev, fz_rect area, fz_rect view, float xs, float ys, fz_matrix m, int id)
{
    ++self(dev)->tiles;
    // The target's answer must go back to the interpreter: nonzero means that it already holds
    // this cell, whose content then need not run.
    return fz_begin_tile_id(ctx, self(dev)->target, area, view, xs, ys, m, id);
}
void endTile(fz_context *ctx, fz_device *dev)
{
    --self(dev)->tiles;
    fz_end_tile(ctx, self(dev)->target);
}

// Everything else goes on unchanged.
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
// Notes where the glyphs of a text stand; a text that cannot be noted is left out.
void noteGlyphs(GlyphPlaces &places, const fz_text *t, fz_matrix m)
{
    // Unlike a lost path, a lost text does not mark the record incomplete.
    try {
        places.addText(t, m);
    } catch (const std::bad_alloc &) {
    }
}

void strokeText(fz_context *ctx, fz_device *dev, const fz_text *t, const fz_stroke_state *st, fz_matrix m,
                fz_colorspace *cs, const float *c, float a, fz_color_params cp)
{
    // Text that is both filled and stroked comes as two calls; the stroke alone is noted.
    if (a > 0 && !hidden(self(dev)))
        noteGlyphs(self(dev)->record->strokedGlyphs, t, m);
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
    // Text that paints nothing, as in PDF's invisible render mode, arrives through this call, so
    // neither alpha nor hidden is tested.
    noteGlyphs(self(dev)->record->invisibleGlyphs, t, m);
    fz_ignore_text(ctx, self(dev)->target, t, m);
}
void clipImageMask(fz_context *ctx, fz_device *dev, fz_image *img, fz_matrix m, fz_rect s)
{
    fz_clip_image_mask(ctx, self(dev)->target, img, m, s);
}
void popClip(fz_context *ctx, fz_device *dev) { fz_pop_clip(ctx, self(dev)->target); }
void beginGroup(fz_context *ctx, fz_device *dev, fz_rect area, fz_colorspace *cs, int iso, int ko, int bm, float a)
{
    fz_begin_group(ctx, self(dev)->target, area, cs, iso, ko, bm, a);
}
void endGroup(fz_context *ctx, fz_device *dev) { fz_end_group(ctx, self(dev)->target); }
void renderFlags(fz_context *ctx, fz_device *dev, int set, int clear) { fz_render_flags(ctx, self(dev)->target, set, clear); }
void defaultColorspaces(fz_context *ctx, fz_device *dev, fz_default_colorspaces *d)
{
    fz_set_default_colorspaces(ctx, self(dev)->target, d);
}
void beginLayer(fz_context *ctx, fz_device *dev, const char *name) { fz_begin_layer(ctx, self(dev)->target, name); }
void endLayer(fz_context *ctx, fz_device *dev) { fz_end_layer(ctx, self(dev)->target); }

// The upright box around the transformed rectangle. A quarter turn makes 10 by 50 into 50 by 10; a
// slanted turn makes the box larger than the shape.
Rect turned(const Rect &r, fz_matrix m)
{
    const fz_rect t = fz_transform_rect(fz_rect{r.x0, r.y0, r.x1, r.y1}, m);
    return {t.x0, t.y0, t.x1, t.y1};
}

} // namespace

// Both target and out must outlive the device. No close or drop function is set, so closing or
// dropping the recorder leaves the target to its owner. Raises a MuPDF error if the allocation
// fails.
fz_device *newPageRecorder(fz_context *ctx, fz_device *target, PageRecord *out)
{
    auto *r = fz_new_derived_device(ctx, Recorder);
    r->target = target;
    r->record = out;
    r->masks = 0;
    r->tiles = 0;
    // Copied once: later changes to the target's hints do not reach the interpreter.
    r->super.hints = target->hints; // the interpreter reads what the real consumer wants
    // MuPDF skips a null entry silently, so a kind of call reaches the target only if it has a
    // function in this table.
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

// Near white counts too: each channel must be at least 246, so 0xF6F6F6 passes and 0xF5FFFF does
// not.
bool isWhite(uint32_t c) { return ((c >> 16) & 0xFF) > 245 && ((c >> 8) & 0xFF) > 245 && (c & 0xFF) > 245; }

// Sorts the pieces of visible, non-white paths into thin rules and fills, in page space. An
// incomplete record gives nothing rather than part of a grid.
RulesAndFills rulesAndFills(const PageRecord &record, fz_matrix toPage)
{
    RulesAndFills out;
    if (record.incomplete)
        return out;
    for (const PaintedPath &p : record.paths) {
        if (p.hidden || p.alpha <= 0.1f || isWhite(p.color))
            continue;
        for (const Rect &piece : p.pieces) {
            // Too many shapes empty the whole result instead of cutting it off: 20000 are still
            // returned, one more gives none.
            if (out.rules.size() + out.fills.size() >= MaxShapes)
                return {};
            // Measured before the turn to page space. Stroke pieces are rules whatever their size,
            // since strokePieces has already left out the thick strokes.
            const bool rule = p.stroked || std::min(piece.width(), piece.height()) <= RuleThickness;
            (rule ? out.rules : out.fills).push_back({turned(piece, toPage), p.color});
        }
    }
    return out;
}

// Whole paths, curved and thick ones included. White is flagged instead of dropped, and
// record.incomplete is not consulted, so after a failure this holds the paths noted before it.
std::vector<DrawnPath> drawnPaths(const PageRecord &record, fz_matrix toPage)
{
    std::vector<DrawnPath> out;
    for (const PaintedPath &p : record.paths)
        if (!p.hidden)
            out.push_back({turned(p.box, toPage), p.axisAligned, p.stroked, isWhite(p.color)});
    return out;
}

bool drawsShapes(const std::vector<DrawnPath> &paths, float w, float h)
{
    return std::any_of(paths.begin(), paths.end(), [&](const DrawnPath &p) {
        // Cut to the page first: on a page 600 wide, a box from 610 to 700 becomes 610 to 600,
        // whose negative width rules it out.
        const Rect box{std::max(p.box.x0, 0.0f), std::max(p.box.y0, 0.0f), std::min(p.box.x1, w), std::min(p.box.y1, h)};
        return !p.white && box.width() > 0 && box.height() > 0;
    });
}

} // namespace conv::doc
