/*
 * Stands between a page being run and the device that really consumes it, passing drawing calls on
 * while noting what the page paints. The callbacks built into the device keep a stack of clips,
 * masks and groups and write paths, image areas and glyph places into one PageRecord, in painting
 * order. Once the page has run, the functions at the end read that record: they sort out table
 * rules and fills, list drawn paths, and decide which paths can leave the page's picture to become
 * shapes of their own. Running out of memory while noting a path, a clip or an area marks the
 * record incomplete, and the rules and reader shapes then come back empty rather than partial.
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

// A clip in force: the box it keeps (within the clips around it) and whether it is that box
// exactly (rectangles all the way out).
struct Clip {
    Rect box;
    bool exact = true;
};

// What the device knows of the state the page paints in.
struct PaintState {
    // Innermost last; each entry is already cut by the ones before it, so only the last has to be
    // looked at.
    std::vector<Clip> clips;
    std::vector<Rect> maskAreas; // of the masks being defined
    std::vector<bool> groups;    // whether each group open is translucent or blends
    // How many entries of `groups` are true. Above zero, a path's colour is not what ends up on
    // the page, so it gets no bars.
    int blendingGroups = 0;
};

// `super` has to stay the first member: MuPDF hands back a pointer to it and self() casts that to
// the whole struct. MuPDF allocates the struct as plain zeroed memory and runs no constructor, so
// members that need one live in PaintState behind a pointer, which dropRecorder() deletes.
// `target` and `record` are borrowed.
struct Recorder {
    fz_device super;
    fz_device *target;
    PageRecord *record;
    int masks; // depth inside mask definitions
    int tiles; // depth inside pattern cells
    PaintState *state;
};

Recorder *self(fz_device *dev) { return reinterpret_cast<Recorder *>(dev); }
// True inside a mask definition or a pattern cell, where what is drawn does not land on the page
// as such. Both are depths, not flags, because the definitions can nest.
bool hidden(const Recorder *r) { return r->masks > 0 || r->tiles > 0; }

// Boxes that do not meet give an inverted box (x1 < x0 or y1 < y0), so a caller has to test the
// result before using it.
Rect intersect(const Rect &a, const Rect &b)
{
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}
Rect toRect(fz_rect r)
{
    return {r.x0, r.y0, r.x1, r.y1};
}

// What one walk over a path collects. Points are transformed as they arrive, so everything after
// works in device space.
struct Walk {
    fz_matrix ctm;
    std::vector<fz_point> points; // of the current subpath, in device space
    std::vector<std::vector<fz_point>> subpaths;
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
        // The walk itself goes on after a failure; the flag tells the caller that the points are
        // not to be relied on.
        w.failed = true;
    }
}

void closeSubpath(Walk &w)
{
    // A lone point, as from a move with nothing after it, is no subpath. Each stored subpath
    // therefore has at least two points, which boxOf() relies on when it reads the first.
    if (w.points.size() > 1)
        w.subpaths.push_back(std::move(w.points));
    // Also puts the vector back into a known state after the move above.
    w.points.clear();
}

void moveTo(fz_context *, void *arg, float x, float y)
{
    guarded(arg, [&](Walk &w) {
        // A move ends the subpath before it without adding a closing point, so an open outline
        // stays open.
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
        // Only the end point is kept and the control points are dropped, so the points no longer
        // describe the outline. Users of the walk check `curved` before reading shapes from them.
        w.curved = true;
        w.points.push_back(fz_transform_point_xy(x3, y3, w.ctm));
    });
}
void closePath(fz_context *, void *arg)
{
    guarded(arg, [&](Walk &w) {
        // Repeats the first point exactly, so a closed rectangle has five points, and strokeBars()
        // can recognise a closed subpath by comparing its ends for equality.
        if (!w.points.empty())
            w.points.push_back(w.points.front());
        closeSubpath(w);
    });
}

// The four null entries are optional shorthand forms, which MuPDF then reports through the first
// four: a rectangle arrives as a move, three lines and a close.
const fz_path_walker Walker = {moveTo, lineTo, curveTo, closePath, nullptr, nullptr, nullptr, nullptr};

// The path's points in device space, subpath by subpath; `failed` when they could not be had.
Walk walked(fz_context *ctx, const fz_path *path, fz_matrix ctm)
{
    Walk w;
    w.ctm = ctm;
    fz_try(ctx)
        fz_walk_path(ctx, path, &Walker, &w);
    fz_catch(ctx)
        w.failed = true;
    try {
        // The last subpath has no move after it to end it, so it is stored here.
        closeSubpath(w);
    } catch (const std::bad_alloc &) {
        w.failed = true;
    }
    return w;
}

// Horizontal or vertical within half a device unit, so a line from (0, 10) to (200, 10.4) still
// passes. A segment of no length passes too.
bool straight(fz_point a, fz_point b) { return std::fabs(a.x - b.x) <= 0.5f || std::fabs(a.y - b.y) <= 0.5f; }

uint32_t rgbOf(fz_context *ctx, fz_colorspace *cs, const float *color, fz_color_params params)
{
    // Without a colour space or components the colour is black.
    if (!cs || !color)
        return 0;
    float rgb[3] = {0, 0, 0};
    fz_convert_color(ctx, cs, color, fz_device_rgb(ctx), rgb, nullptr, params);
    // Clamps, then rounds to the nearest step: 0.5 gives 127.5 + 0.5, so 128. The three bytes are
    // packed as 0xRRGGBB.
    auto byte = [](float v) { return uint32_t(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f); };
    return byte(rgb[0]) << 16 | byte(rgb[1]) << 8 | byte(rgb[2]);
}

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

// Whether a subpath is a box along the axes (four corners, closed or not).
bool isBox(const std::vector<fz_point> &sub)
{
    // Four corners give four points when left open, five when closed, and six when a line back to
    // the start comes before the close.
    if (sub.size() < 4 || sub.size() > 6)
        return false;
    for (size_t i = 1; i < sub.size(); ++i)
        if (!straight(sub[i - 1], sub[i]))
            return false;
    return true;
}

bool overlap(const Rect &a, const Rect &b)
{
    // Strict comparisons: boxes that only share an edge, such as neighbouring table cells, do not
    // overlap.
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

// A fill of boxes that do not overlap (so that no winding rule matters) paints just them.
bool fillBars(const Walk &w, std::vector<Rect> &bars)
{
    // Each box is compared with those before it, so the limit keeps one path to at most 64 * 63 /
    // 2 = 2016 comparisons.
    constexpr size_t MostBoxes = 64;
    if (w.subpaths.empty() || w.subpaths.size() > MostBoxes)
        return false;
    for (const auto &sub : w.subpaths) {
        // All or nothing: one subpath that does not fit refuses the whole fill. `bars` may be
        // partly filled by then, and record() clears it.
        if (!isBox(sub))
            return false;
        const Rect b = boxOf(sub);
        if (b.empty())
            continue;
        for (const Rect &other : bars)
            if (overlap(b, other))
                return false;
        bars.push_back(b);
    }
    return true;
}

// The segments of a solid stroke along the axes, each a bar as wide as the stroke that runs on
// by half its width where a join or a cap (square or round: thin enough not to tell) covers the
// corner. Only under a matrix that keeps the stroke's width the same both ways.
bool strokeBars(const Walk &w, const fz_stroke_state *stroke, fz_matrix ctm,
                std::vector<Rect> &bars)
{
    // Upright matrices scale without turning; quarter ones turn by 90 degrees, and their scales
    // sit in b and c. With a = d = 0, b = 2 and c = -2 both scales are 2, and a line width of 1
    // becomes 2.
    const bool upright = std::fabs(ctm.b) < 1e-4f && std::fabs(ctm.c) < 1e-4f;
    const bool quarter = std::fabs(ctm.a) < 1e-4f && std::fabs(ctm.d) < 1e-4f;
    const float sx = upright ? std::fabs(ctm.a) : std::fabs(ctm.b),
                sy = upright ? std::fabs(ctm.d) : std::fabs(ctm.c);
    // With scales of 2 and 1, horizontal and vertical lines would differ in thickness, and one
    // width could not describe both; a difference of up to one percent is let through.
    if (stroke->dash_len > 0 || !(upright || quarter) ||
        std::fabs(sx - sy) > 0.01f * std::max(sx, sy))
        return false;
    // MuPDF draws a line thinner than a tenth of a pixel a pixel wide; half a point is as thin.
    float width = stroke->linewidth * sx;
    if (width < 0.1f)
        width = 0.5f;
    const float half = width / 2;
    // On a thick stroke, rounded or cut corners would show, and a bar with square corners could
    // not stand for them.
    if (half > RuleThickness &&
        (stroke->linejoin != FZ_LINEJOIN_MITER || stroke->start_cap == FZ_LINECAP_ROUND ||
         stroke->end_cap == FZ_LINECAP_ROUND))
        return false;
    auto capped = [&](fz_linecap cap) {
        return cap == FZ_LINECAP_SQUARE || cap == FZ_LINECAP_ROUND ? half : 0.0f;
    };
    for (const auto &sub : w.subpaths) {
        const bool closed =
            sub.size() > 2 && sub.front().x == sub.back().x && sub.front().y == sub.back().y;
        for (size_t i = 1; i < sub.size(); ++i) {
            const fz_point a = sub[i - 1], b = sub[i];
            if (!straight(a, b))
                return false;
            // Inside the subpath or on a closed one an end meets a join and runs on by half the
            // width; a free end depends on its cap. An open path of two segments, 2 wide with butt
            // caps, gets 0 and 1 on the first segment, 1 and 0 on the second.
            const float before = closed || i > 1 ? half : capped(stroke->start_cap);
            const float after = closed || i + 1 < sub.size() ? half : capped(stroke->end_cap);
            Rect bar;
            if (std::fabs(a.y - b.y) <= std::fabs(a.x - b.x)) {
                const float y = (a.y + b.y) / 2;
                // `before` belongs to the point the segment starts from, whichever side that is.
                // Drawn from x = 10 to x = 0 with before 0 and after 1, the bar spans -1 to 10.
                const bool right = b.x >= a.x;
                bar = {std::min(a.x, b.x) - (right ? before : after), y - half,
                       std::max(a.x, b.x) + (right ? after : before), y + half};
            } else {
                const float x = (a.x + b.x) / 2;
                const bool down = b.y >= a.y;
                bar = {x - half, std::min(a.y, b.y) - (down ? before : after), x + half,
                       std::max(a.y, b.y) + (down ? after : before)};
            }
            // A segment of no length with butt caps paints nothing, though its box is still as
            // wide as the stroke one way; it is passed over here. With a join or a projecting cap
            // it stays.
            if (bar.width() > width + 0.01f || bar.height() > width + 0.01f || before + after > 0)
                bars.push_back(bar);
        }
    }
    return !bars.empty();
}

// The straight parts of a fill: each subpath that is a box (up to the first too long to be one).
void fillPieces(const Walk &w, PaintedPath &p)
{
    for (const auto &sub : w.subpaths) {
        if (sub.size() > 6)
            return;
        bool box = true;
        for (size_t i = 1; i < sub.size(); ++i)
            box = box && straight(sub[i - 1], sub[i]);
        const Rect b = boxOf(sub);
        // Unlike fillBars(), a box may be flat, since a filled line of almost no height still
        // counts as a rule. Only what is nearly a point both ways is dropped, and an odd subpath
        // does not refuse its neighbours.
        if (box && (b.width() >= 0.01f || b.height() >= 0.01f))
            p.pieces.push_back(b);
    }
}

// The straight segments of a thin stroke, each a bar as wide as the stroke.
void strokePieces(const Walk &w, PaintedPath &p)
{
    if (p.strokeWidth > 2 * RuleThickness)
        return;
    for (const auto &sub : w.subpaths)
        for (size_t i = 1; i < sub.size(); ++i) {
            const fz_point a = sub[i - 1], b = sub[i];
            if (!straight(a, b))
                continue;
            Rect box{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
            if (box.width() < 0.5f && box.height() < 0.5f)
                continue;
            // Widened across the line only, not at its ends: a line from x = 0 to 100 at y = 10,
            // stroked 1 wide, gives y from 9.5 to 10.5.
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
    // Once incomplete, the record takes no more paths, while the callers still pass the drawing on
    // to the target.
    if (out.incomplete || alpha <= 0)
        return;
    // These calls can raise a MuPDF error, which jumps out without running C++ destructors. They
    // come before the walk and the path are built, so nothing that owns memory is on the stack
    // yet.
    const Rect bound = paintedBox(ctx, path, stroke, ctm);
    const float expansion = fz_matrix_expansion(ctm);
    const uint32_t rgb = rgbOf(ctx, cs, color, params);
    const PaintState &state = *r->state;
    Walk w = walked(ctx, path, ctm);
    try {
        // Sends a failed walk down the same way as running out of memory.
        if (w.failed)
            throw std::bad_alloc();
        PaintedPath p;
        p.box = bound;
        p.stroked = stroke != nullptr;
        p.strokeWidth = stroke ? std::max(0.5f, stroke->linewidth * expansion) : 0;
        p.color = rgb;
        p.alpha = alpha;
        p.hidden = hidden(r);
        p.axisAligned = !w.curved;
        for (const auto &sub : w.subpaths)
            for (size_t i = 1; i < sub.size() && p.axisAligned; ++i)
                p.axisAligned = straight(sub[i - 1], sub[i]);
        if (!w.curved) {
            if (stroke)
                strokePieces(w, p);
            else
                fillPieces(w, p);
        }
        // The innermost clip holds those around it already.
        p.shown = state.clips.empty() ? p.box : intersect(p.box, state.clips.back().box);
        // Under a clip that is not exactly a box, the clip's box says more than what really shows,
        // so bars cut to it would paint too much.
        const bool exact = state.clips.empty() || state.clips.back().exact;
        // Bars stand for the path only if plain opaque rectangles give the same look, hence no
        // translucency, blending, hidden content or curves. White paths get none either, so
        // readerShapes() keeps them in the picture, where they go on covering what lies below.
        if (p.axisAligned && exact && !p.hidden && alpha >= 0.999f && state.blendingGroups == 0 &&
            !isWhite(rgb)) {
            const bool plain = stroke ? strokeBars(w, stroke, ctm, p.bars) : fillBars(w, p.bars);
            if (!plain)
                p.bars.clear();
            // Bars are cut to what the clips let show; those cut away entirely are removed after.
            for (Rect &bar : p.bars)
                bar = intersect(bar, p.shown);
            std::erase_if(p.bars, [](const Rect &bar) { return bar.empty(); });
        }
        out.paths.push_back(std::move(p));
    } catch (...) {
        out.incomplete = true;
    }
}

void fillPath(fz_context *ctx, fz_device *dev, const fz_path *path, int evenOdd, fz_matrix ctm, fz_colorspace *cs,
              const float *color, float alpha, fz_color_params params)
{
    // `evenOdd` is not noted: fillBars() accepts only boxes that do not overlap, which fill the
    // same under either rule.
    record(ctx, self(dev), path, nullptr, ctm, cs, color, alpha, params);
    fz_fill_path(ctx, self(dev)->target, path, evenOdd, ctm, cs, color, alpha, params);
}

void strokePath(fz_context *ctx, fz_device *dev, const fz_path *path, const fz_stroke_state *stroke, fz_matrix ctm,
                fz_colorspace *cs, const float *color, float alpha, fz_color_params params)
{
    record(ctx, self(dev), path, stroke, ctm, cs, color, alpha, params);
    fz_stroke_path(ctx, self(dev)->target, path, stroke, ctm, cs, color, alpha, params);
}

// The part of `area` the clips in force keep.
Rect clipped(const Recorder *r, fz_rect area)
{
    const std::vector<Clip> &clips = r->state->clips;
    return clips.empty() ? toRect(area) : intersect(toRect(area), clips.back().box);
}

void noteArea(Recorder *r, fz_rect area)
{
    PageRecord &out = *r->record;
    try {
        // The number of paths noted so far places the area in painting order: with 3, it came
        // after paths 0 to 2 and before path 3. readerShapes() uses this to tell what the area
        // covers.
        out.areas.push_back({clipped(r, area), out.paths.size()});
    } catch (const std::bad_alloc &) {
        out.incomplete = true;
    }
}

void recordImage(Recorder *r, fz_rect area)
{
    if (hidden(r))
        return;
    // The image box takes the area as given, while noteArea() cuts its own to the clips in force.
    r->record->imageBox.unite({area.x0, area.y0, area.x1, area.y1});
    noteArea(r, area);
}

// Notes a clip in force, or that the record is incomplete when it cannot.
void pushClip(Recorder *r, fz_rect area, bool exact)
{
    PaintState &state = *r->state;
    try {
        // A clip only narrows: the new box is cut by the one around it, and stays exact only if
        // that one is exact as well.
        Clip c{toRect(area), exact};
        if (!state.clips.empty()) {
            c.box = intersect(c.box, state.clips.back().box);
            c.exact = c.exact && state.clips.back().exact;
        }
        state.clips.push_back(c);
    } catch (const std::bad_alloc &) {
        r->record->incomplete = true;
    }
}

// A clip by a path: exact when the path is one box along the axes.
void pushPathClip(fz_context *ctx, Recorder *r, const fz_path *path, fz_matrix ctm)
{
    const Walk w = walked(ctx, path, ctm);
    // The even-odd flag plays no part, since a single box keeps the same area under either rule.
    // Any other path is noted by its bounds and as not exact.
    const bool box = !w.failed && !w.curved && w.subpaths.size() == 1 && isBox(w.subpaths[0]);
    if (!box) {
        pushClip(r, fz_bound_path(ctx, path, nullptr, ctm), false);
        return;
    }
    const Rect b = boxOf(w.subpaths[0]);
    pushClip(r, fz_rect{b.x0, b.y0, b.x1, b.y1}, true);
}

void fillShade(fz_context *ctx, fz_device *dev, fz_shade *sh, fz_matrix m, float a, fz_color_params cp)
{
    // A shading is noted as an area, like an image, so that paths under it stay in the picture
    // with it.
    recordImage(self(dev), fz_bound_shade(ctx, sh, m));
    fz_fill_shade(ctx, self(dev)->target, sh, m, a, cp);
}
void fillImage(fz_context *ctx, fz_device *dev, fz_image *img, fz_matrix m, float a, fz_color_params cp)
{
    // MuPDF draws an image into the unit square, so the matrix applied to that square gives its
    // place.
    recordImage(self(dev), fz_transform_rect(fz_unit_rect, m));
    // An image that only helps define a mask is no picture on the page and is not passed on to the
    // target.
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
    ++self(dev)->masks;
    try {
        // Kept until endMask(), which is not told the area but needs it for the clip that follows.
        self(dev)->state->maskAreas.push_back(toRect(area));
    } catch (const std::bad_alloc &) {
        self(dev)->record->incomplete = true;
    }
    fz_begin_mask(ctx, self(dev)->target, area, lum, cs, bc, cp);
}
void endMask(fz_context *ctx, fz_device *dev)
{
    --self(dev)->masks;
    PaintState &state = *self(dev)->state;
    // What follows is painted through the mask until its clip is popped.
    fz_rect area = fz_infinite_rect;
    if (!state.maskAreas.empty()) {
        const Rect &a = state.maskAreas.back();
        area = {a.x0, a.y0, a.x1, a.y1};
        state.maskAreas.pop_back();
    }
    // Never exact, as a mask can let paint through in part. popClip() takes it off again like any
    // other clip.
    pushClip(self(dev), area, false);
    fz_end_mask(ctx, self(dev)->target);
}
int beginTile(fz_context *ctx, fz_device *dev, fz_rect area, fz_rect view, float xs, float ys, fz_matrix m, int id)
{
    // Has to come before the depth rises, or hidden() would already be true and the area never
    // noted. The cell's own paths are then recorded as hidden.
    if (!hidden(self(dev)))
        noteArea(self(dev), area);
    ++self(dev)->tiles;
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
    pushPathClip(ctx, self(dev), p, m);
    fz_clip_path(ctx, self(dev)->target, p, eo, m, s);
}
void clipStrokePath(fz_context *ctx, fz_device *dev, const fz_path *p, const fz_stroke_state *st, fz_matrix m, fz_rect s)
{
    // Only the bounds of the stroke are known, so the clip is not exact; clips by text and by
    // image masks are handled the same way.
    pushClip(self(dev), fz_bound_path(ctx, p, st, m), false);
    fz_clip_stroke_path(ctx, self(dev)->target, p, st, m, s);
}
void fillText(fz_context *ctx, fz_device *dev, const fz_text *t, fz_matrix m, fz_colorspace *cs, const float *c,
              float a, fz_color_params cp)
{
    // Filled text is only passed on; it is strokeText() and ignoreText() that note where their
    // glyphs stand.
    fz_fill_text(ctx, self(dev)->target, t, m, cs, c, a, cp);
}
// Notes where the glyphs of a text stand; a text that cannot be noted is left out.
void noteGlyphs(GlyphPlaces &places, const fz_text *t, fz_matrix m)
{
    // A failure here does not mark the record incomplete: its paths and clips are still whole.
    try {
        places.addText(t, m);
    } catch (const std::bad_alloc &) {
    }
}

void strokeText(fz_context *ctx, fz_device *dev, const fz_text *t, const fz_stroke_state *st, fz_matrix m,
                fz_colorspace *cs, const float *c, float a, fz_color_params cp)
{
    if (a > 0 && !hidden(self(dev)))
        noteGlyphs(self(dev)->record->strokedGlyphs, t, m);
    fz_stroke_text(ctx, self(dev)->target, t, st, m, cs, c, a, cp);
}
void clipText(fz_context *ctx, fz_device *dev, const fz_text *t, fz_matrix m, fz_rect s)
{
    pushClip(self(dev), fz_bound_text(ctx, t, nullptr, m), false);
    fz_clip_text(ctx, self(dev)->target, t, m, s);
}
void clipStrokeText(fz_context *ctx, fz_device *dev, const fz_text *t, const fz_stroke_state *st, fz_matrix m, fz_rect s)
{
    pushClip(self(dev), fz_bound_text(ctx, t, st, m), false);
    fz_clip_stroke_text(ctx, self(dev)->target, t, st, m, s);
}
void ignoreText(fz_context *ctx, fz_device *dev, const fz_text *t, fz_matrix m)
{
    // Noted even inside masks and pattern cells, unlike stroked text.
    noteGlyphs(self(dev)->record->invisibleGlyphs, t, m);
    fz_ignore_text(ctx, self(dev)->target, t, m);
}
void clipImageMask(fz_context *ctx, fz_device *dev, fz_image *img, fz_matrix m, fz_rect s)
{
    pushClip(self(dev), fz_transform_rect(fz_unit_rect, m), false);
    fz_clip_image_mask(ctx, self(dev)->target, img, m, s);
}
void popClip(fz_context *ctx, fz_device *dev)
{
    std::vector<Clip> &clips = self(dev)->state->clips;
    // The stack can be one short if a push ran out of memory, so an empty one is accepted; the
    // target's clip is popped regardless.
    if (!clips.empty())
        clips.pop_back();
    fz_pop_clip(ctx, self(dev)->target);
}
void beginGroup(fz_context *ctx, fz_device *dev, fz_rect area, fz_colorspace *cs, int iso, int ko,
                int bm, float a)
{
    PaintState &state = *self(dev)->state;
    // The same threshold for opaque as for a path's own alpha in record().
    const bool blends = a < 0.999f || bm != FZ_BLEND_NORMAL;
    try {
        // The push comes first because it can fail; the count then stays in step with the stack.
        state.groups.push_back(blends);
        state.blendingGroups += blends ? 1 : 0;
    } catch (const std::bad_alloc &) {
        self(dev)->record->incomplete = true;
    }
    fz_begin_group(ctx, self(dev)->target, area, cs, iso, ko, bm, a);
}
void endGroup(fz_context *ctx, fz_device *dev)
{
    PaintState &state = *self(dev)->state;
    // Takes off the count only what this group added, so an ordinary group inside a translucent
    // one leaves the outer one counted.
    if (!state.groups.empty()) {
        state.blendingGroups -= state.groups.back() ? 1 : 0;
        state.groups.pop_back();
    }
    fz_end_group(ctx, self(dev)->target);
}
void dropRecorder(fz_context *, fz_device *dev)
{
    // Frees only what the recorder owns. The target is neither closed nor dropped with it and
    // stays with whoever made it, as does the record.
    delete self(dev)->state;
    self(dev)->state = nullptr;
}
void renderFlags(fz_context *ctx, fz_device *dev, int set, int clear)
{
    fz_render_flags(ctx, self(dev)->target, set, clear);
}
void defaultColorspaces(fz_context *ctx, fz_device *dev, fz_default_colorspaces *d)
{
    fz_set_default_colorspaces(ctx, self(dev)->target, d);
}
void beginLayer(fz_context *ctx, fz_device *dev, const char *name) { fz_begin_layer(ctx, self(dev)->target, name); }
void endLayer(fz_context *ctx, fz_device *dev) { fz_end_layer(ctx, self(dev)->target); }

// The box around the transformed corners; under quarter turns it is exact and its corners come out
// in order again.
Rect turned(const Rect &r, fz_matrix m)
{
    const fz_rect t = fz_transform_rect(fz_rect{r.x0, r.y0, r.x1, r.y1}, m);
    return {t.x0, t.y0, t.x1, t.y1};
}

} // namespace

fz_device *newPageRecorder(fz_context *ctx, fz_device *target, PageRecord *out)
{
    auto *state = new PaintState;
    Recorder *r = nullptr;
    fz_try(ctx)
        r = fz_new_derived_device(ctx, Recorder);
    // A MuPDF error would skip any C++ cleanup, so the state is deleted by hand before the error
    // goes on.
    fz_catch(ctx) {
        delete state;
        fz_rethrow(ctx);
    }
    r->state = state;
    r->super.drop_device = dropRecorder;
    r->target = target;
    r->record = out;
    r->masks = 0;
    r->tiles = 0;
    r->super.hints = target->hints; // the interpreter reads what the real consumer wants
    // MuPDF skips a callback that is null, so a call reaches the target only if it has an entry
    // here.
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

// Near white counts: 0xF6F6F6 (246 each) is white, 0xF5F5F5 (245 each) is not.
bool isWhite(uint32_t c) { return ((c >> 16) & 0xFF) > 245 && ((c >> 8) & 0xFF) > 245 && (c & 0xFF) > 245; }

RulesAndFills rulesAndFills(const PageRecord &record, fz_matrix toPage)
{
    RulesAndFills out;
    if (record.incomplete)
        return out;
    for (const PaintedPath &p : record.paths) {
        if (p.hidden || p.alpha <= 0.1f || isWhite(p.color))
            continue;
        for (const Rect &piece : p.pieces) {
            // A page over the limit gives nothing at all, not the first shapes found: part of a
            // chart could pass for a table.
            if (out.rules.size() + out.fills.size() >= MaxShapes)
                return {};
            // A piece of a stroke is a rule whatever its size; a piece of a fill is one when its
            // shorter side is thin enough, as many producers draw lines as narrow filled boxes.
            const bool rule = p.stroked || std::min(piece.width(), piece.height()) <= RuleThickness;
            (rule ? out.rules : out.fills).push_back({turned(piece, toPage), p.color});
        }
    }
    return out;
}

std::vector<DrawnPath> drawnPaths(const PageRecord &record, fz_matrix toPage)
{
    std::vector<DrawnPath> out;
    // White paths stay in the list with a flag, so the caller can decide; boxes are those painted,
    // not cut by clips.
    for (const PaintedPath &p : record.paths)
        if (!p.hidden)
            out.push_back({turned(p.box, toPage), p.axisAligned, p.stroked, isWhite(p.color)});
    return out;
}

bool drawsShapes(const std::vector<DrawnPath> &paths, float w, float h)
{
    return std::any_of(paths.begin(), paths.end(), [&](const DrawnPath &p) {
        // Cut to the page first, so a path lying wholly outside it does not count as a drawing.
        const Rect box{std::max(p.box.x0, 0.0f), std::max(p.box.y0, 0.0f), std::min(p.box.x1, w), std::min(p.box.y1, h)};
        return !p.white && box.width() > 0 && box.height() > 0;
    });
}

Rect paintedBox(fz_context *ctx, const fz_path *path, const fz_stroke_state *stroke, fz_matrix ctm)
{
    // The stroke's half width, not MuPDF's bound, which allows for the longest miter.
    fz_rect bound = fz_bound_path(ctx, path, nullptr, ctm);
    // Gives even a flat line some height: at y = 10 with line width 0 and no scaling, the minimum
    // of 1 yields a box from 9.5 to 10.5.
    if (stroke)
        bound =
            fz_expand_rect(bound, std::max(stroke->linewidth, 1.0f) * fz_matrix_expansion(ctm) / 2);
    return {bound.x0, bound.y0, bound.x1, bound.y1};
}

// All paths have to be added before the first take(): `m_taken` goes by position in the sorted
// list, and sorting again later would move entries away from their marks.
void PathsLeftOut::add(const PaintedPath &p)
{
    m_left.push_back({{p.box.x0, p.box.y0, p.box.x1, p.box.y1}, p.stroked});
    m_taken.push_back(false);
    m_sorted = false;
}

// Tells whether a path was left out, and uses up one entry for it. Two identical paths answer true
// twice, then false. The box must come from paintedBox() under the matrix used when recording, not
// from page coordinates.
bool PathsLeftOut::take(const Rect &box, bool stroked)
{
    if (!m_sorted) {
        std::sort(m_left.begin(), m_left.end());
        m_sorted = true;
    }
    // The same path on the same page gives the same box to the last bit.
    const std::pair<std::array<float, 4>, bool> key{{box.x0, box.y0, box.x1, box.y1}, stroked};
    for (auto it = std::lower_bound(m_left.begin(), m_left.end(), key);
         it != m_left.end() && *it == key; ++it) {
        const size_t i = size_t(it - m_left.begin());
        if (!m_taken[i]) {
            m_taken[i] = true;
            return true;
        }
    }
    return false;
}

ReaderShapes readerShapes(const PageRecord &record, fz_matrix toPage, const std::vector<Rect> &pictureGlyphs,
                          float pageWidth, float pageHeight)
{
    // Beyond these the page is a drawing: it stays one picture.
    constexpr size_t MostShapes = 5000;
    constexpr size_t MostComparisons = 20'000'000;
    ReaderShapes out;
    if (record.incomplete)
        return out;
    const std::vector<PaintedPath> &paths = record.paths;
    // Walked from the last painted on: a path can leave the picture when nothing staying in it
    // is painted over it afterwards. The glyphs drawn in the picture are over everything.
    std::vector<Rect> kept = pictureGlyphs;
    std::vector<bool> native(paths.size(), false);
    size_t area = record.areas.size(), comparisons = 0, shapes = 0;
    for (size_t i = paths.size(); i-- > 0;) {
        // Brings in the areas painted after path i. With paths 0 and 1 and an image noted at 2,
        // the image is kept before path 1 is looked at, and so can hold back both. An area noted
        // at 0 lies under all paths and is never added.
        for (; area > 0 && record.areas[area - 1].pathsBefore > i; --area)
            if (!record.areas[area - 1].box.empty())
                kept.push_back(turned(record.areas[area - 1].box, toPage));
        const PaintedPath &p = paths[i];
        // Shows nothing, so it covers nothing and cannot hold a lower path back.
        if (p.hidden || p.shown.empty())
            continue;
        const Rect shown = turned(p.shown, toPage);
        bool free = !p.bars.empty();
        if (free) {
            // Counted before comparing, so the work stays within the limit even when boxes overlap
            // at once.
            comparisons += kept.size();
            if (comparisons > MostComparisons)
                return {};
        }
        for (size_t k = 0; free && k < kept.size(); ++k)
            free = !overlap(kept[k], shown);
        if (free) {
            // Not added to `kept`: a path below this one may leave as well, since both become
            // shapes and keep their order there.
            native[i] = true;
            shapes += p.bars.size();
            if (shapes > MostShapes)
                return {};
        } else {
            kept.push_back(shown);
        }
    }
    // Runs forward this time, so the shapes come out in the order they were painted.
    for (size_t i = 0; i < paths.size(); ++i) {
        const PaintedPath &p = paths[i];
        if (native[i]) {
            // Only what shows on the page: a shape far off it is no place a reader can hold.
            const Rect page{0, 0, pageWidth, pageHeight};
            for (const Rect &bar : p.bars) {
                const Rect box = turned(bar, toPage);
                // Tested before cutting to the page, because an infinite edge would be cut to the
                // page's own edge and look like a real shape.
                const bool finite = std::isfinite(box.x0) && std::isfinite(box.y0) && std::isfinite(box.x1)
                                    && std::isfinite(box.y1);
                const Rect shown = intersect(box, page);
                if (finite && shown.x0 < shown.x1 && shown.y0 < shown.y1)
                    out.shapes.push_back({shown, p.color, p.stroked});
            }
            // Added even when none of its bars reached the page, as the path leaves the picture
            // all the same.
            out.leftOut.add(p);
        } else if (!p.hidden && !isWhite(p.color)) {
            out.pictureBox.unite(turned(p.box, toPage));
        }
    }
    return out;
}

} // namespace conv::doc
