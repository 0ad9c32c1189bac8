#include "PageReader.h"

#include "FontClassifier.h"
#include "LinkCollector.h"
#include "PageDrawing.h"
#include "PageRecorder.h"
#include "PageTurn.h"
#include "ScanDecision.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <stdexcept>

namespace conv::doc {

namespace {

// Points, to a tenth.
float glyphSize(const fz_stext_char *ch)
{
    return std::round(ch->size * 10) / 10;
}

TextStyle styleOf(fz_context *ctx, const fz_stext_char *ch, std::map<fz_font *, TextStyle> &fonts,
                  const LinkCollector &links)
{
    auto it = fonts.find(ch->font);
    if (it == fonts.end()) {
        TextStyle s;
        std::string name = ch->font ? fz_font_name(ctx, ch->font) : "";
        s.family = fontFamily(name);
        const NamedStyle named = namedStyle(name);
        s.bold = ch->font && (fz_font_is_bold(ctx, ch->font) || named.bold);
        s.italic = ch->font && (fz_font_is_italic(ctx, ch->font) || named.italic);
        const FontClass cls = classifyFont(name, ch->font && fz_font_is_serif(ctx, ch->font),
                                           ch->font && fz_font_is_monospaced(ctx, ch->font));
        s.serif = cls == FontClass::Serif;
        s.mono = cls == FontClass::Mono;
        s.symbol = cls == FontClass::Symbol;
        it = fonts.emplace(ch->font, s).first;
    }
    TextStyle s = it->second;
    s.size = glyphSize(ch);
    s.color = uint32_t(ch->color) & 0xFFFFFF;
    if (!links.empty()) {
        const fz_rect r = fz_rect_from_quad(ch->quad);
        s.link = links.targetAt((r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2);
    }
    return s;
}

Rect toRect(fz_rect r, fz_matrix turn)
{
    r = fz_transform_rect(r, turn);
    return {r.x0, r.y0, r.x1, r.y1};
}

// The baseline of a line: that of its largest letters, so that a superscript or a drop
// capital at its start does not move it.
float baselineOf(const fz_stext_line *line, fz_matrix m)
{
    const fz_stext_char *base = nullptr;
    for (const fz_stext_char *ch = line->first_char; ch; ch = ch->next)
        if (ch->c > ' ' && (!base || ch->size > base->size + 0.1f))
            base = ch;
    if (!base)
        base = line->first_char;
    return base ? fz_transform_point(base->origin, m).y : toRect(line->bbox, m).y1;
}

// How far (points, up) a glyph of `size` at `above` points over its line's baseline is raised:
// a superscript or subscript; 0 for the wobble of glyphs set on one baseline.
float riseOf(float above, float size)
{
    if (std::fabs(above) < std::max(1.0f, size * 0.15f))
        return 0;
    return std::round(above * 2) / 2;
}

// "Exact": a glyph the reader cannot show as the PDF does, drawn in the page's picture instead
// of written: no Unicode mapping, a private-use code (an icon font's), or any mark of a symbol
// or dingbat font (the reader's symbol fonts hold other shapes or none, and their codes often
// map to no character or to the wrong one).
bool drawnAsPicture(char32_t c, const TextStyle &style)
{
    if (c == 0xFFFD || (c >= 0xE000 && c <= 0xF8FF) || c >= 0xF0000)
        return true;
    return style.symbol && c != ' ' && c != 0xA0;
}

// What classifies the page, from its structured text and what it paints.
PageFacts pageFacts(fz_stext_page *text, fz_matrix m, const Page &page, const PageRecord &record, float *nativeDpi)
{
    PageFacts facts;
    facts.invisibleCharacters = record.invisibleGlyphs.size();
    const float pageArea = std::max(1.0f, page.width * page.height);
    for (fz_stext_block *b = text->first_block; b; b = b->next) {
        if (b->type == FZ_STEXT_BLOCK_IMAGE) {
            const Rect box = toRect(b->bbox, m);
            const Rect shown{std::max(0.0f, box.x0), std::max(0.0f, box.y0), std::min(page.width, box.x1),
                             std::min(page.height, box.y1)};
            if (!shown.empty()) {
                facts.imageCover += shown.width() * shown.height() / pageArea;
                if (fz_image *img = b->u.i.image)
                    *nativeDpi = std::max(*nativeDpi, float(std::max(img->w, img->h)) * 72.0f
                                                          / std::max(box.width(), box.height()));
            }
        } else if (b->type == FZ_STEXT_BLOCK_TEXT) {
            for (fz_stext_line *l = b->u.t.first_line; l; l = l->next)
                for (fz_stext_char *ch = l->first_char; ch; ch = ch->next)
                    if (ch->c >= 0x20 || ch->c == '\t') {
                        ++facts.characters;
                        if (ch->c == 0xFFFD)
                            ++facts.unmappedCharacters;
                    }
        }
    }
    return facts;
}

constexpr float kDrawingDpi = 150;
constexpr float kMaxDrawingPixels = 16e6f;

// "Exact": one picture of everything the page draws but its text, which then holds the images
// too, and the glyphs at `glyphs` (within `glyphBox`). Left out with a warning when it cannot be
// drawn.
void addBackground(Session &session, PageRead &read, const ImagePolicy &imagePolicy, PageBudget::Guard &guard,
                   const GlyphPlaces &glyphs, const Rect &glyphBox, ReaderShapes &shapes)
{
    Page &page = read.page;
    try {
        if (read.drawing.incomplete)
            throw std::runtime_error("out of memory");
        if (!drawsShapes(read.drawing.paths, page.width, page.height) && glyphs.empty())
            return;
        // The plain paths are the reader's shapes, not pixels: a picture printed again at
        // another resolution would make thin rules lighter.
        page.shapes = std::move(shapes.shapes);
        const bool apart = !shapes.leftOut.empty();
        // A large page is drawn at a lower resolution, so that the file stays reasonable.
        const float dpi = std::min(kDrawingDpi, 72 * std::sqrt(kMaxDrawingPixels / (page.width * page.height)));
        ImagePolicy policy = imagePolicy;
        policy.photosAsJpeg = true;
        policy.jpegQuality = std::min(policy.jpegQuality, 85);
        // Only where something is drawn: often a rule or two.
        Rect used = read.drawing.imageBox;
        used.unite(glyphBox);
        if (apart)
            used.unite(shapes.pictureBox);
        else
            for (const DrawnPath &p : read.drawing.paths)
                if (!p.white)
                    used.unite(p.box);
        if (used.empty())
            return;
        const Rect area{std::max(used.x0 - 2, 0.0f), std::max(used.y0 - 2, 0.0f), std::min(used.x1 + 2, page.width),
                        std::min(used.y1 + 2, page.height)};
        Rect drawn;
        Image background =
            renderWithoutText(session.ctx, {read.source.get(), read.figures.get()}, read.toPage,
                              area, dpi, true, policy, guard.cookie(), &drawn, &glyphs,
                              apart ? &shapes.leftOut : nullptr);
        if (guard.timedOut())
            throw std::runtime_error(guard.reason(""));
        if (background.data.empty())
            return;
        page.background = std::move(background);
        page.backgroundBox = drawn;
        std::erase_if(page.blocks, [](const Block &b) { return b.kind == Block::Picture; });
    } catch (const std::exception &e) {
        page.shapes.clear();
        session.warn(page.number, std::string("drawings left out: ") + e.what());
    }
}

} // namespace

std::string fontFamily(const std::string &pdfName)
{
    std::string name = pdfName;
    // Subset prefix: six capitals and a plus.
    if (name.size() > 7 && name[6] == '+'
        && std::all_of(name.begin(), name.begin() + 6, [](unsigned char c) { return std::isupper(c); }))
        name = name.substr(7);
    size_t cut = name.find_first_of("-,");
    if (cut != std::string::npos && cut > 0)
        name = name.substr(0, cut);
    for (const char *suffix : {"PSMT", "MT", "PS"}) {
        size_t n = std::char_traits<char>::length(suffix);
        if (name.size() > n + 2 && name.compare(name.size() - n, n, suffix) == 0) {
            name.resize(name.size() - n);
            break;
        }
    }
    static const std::map<std::string, std::string> known{
        {"Times", "Times New Roman"},       {"TimesNewRoman", "Times New Roman"},
        {"CourierNew", "Courier New"},      {"ArialNarrow", "Arial Narrow"},
        {"ArialBlack", "Arial Black"},      {"ComicSansMS", "Comic Sans MS"},
        {"TrebuchetMS", "Trebuchet MS"},    {"PalatinoLinotype", "Palatino Linotype"},
        {"BookAntiqua", "Book Antiqua"},    {"CenturyGothic", "Century Gothic"},
        {"LucidaConsole", "Lucida Console"}, {"SegoeUI", "Segoe UI"},
        {"NimbusSans", "Nimbus Sans"},      {"NimbusRoman", "Nimbus Roman"},
        {"NimbusMonoPS", "Nimbus Mono PS"}, {"LiberationSans", "Liberation Sans"},
        {"LiberationSerif", "Liberation Serif"}, {"LiberationMono", "Liberation Mono"},
        {"DejaVuSans", "DejaVu Sans"},      {"DejaVuSerif", "DejaVu Serif"},
        {"DejaVuSansMono", "DejaVu Sans Mono"},
    };
    auto it = known.find(name);
    if (it != known.end())
        return it->second;
    // Style words written without a separator ("ArialBold").
    for (const char *style : {"BoldItalic", "BoldOblique", "Bold", "Italic", "Oblique", "Regular"}) {
        size_t n = std::char_traits<char>::length(style);
        if (name.size() > n + 2 && name.compare(name.size() - n, n, style) == 0) {
            name.resize(name.size() - n);
            break;
        }
    }
    return name.empty() ? "Helvetica" : name;
}

namespace {

// Recognition wants about 300 dpi whatever the scan's own resolution; more only where the scan
// has it, and never a raster too large for memory.
constexpr int kLeastScanDpi = 300;
constexpr int kMostScanDpi = 600;
constexpr float kMostScanPixels = 40e6f;
constexpr int kLayerScanDpi = 150; // a scan with its own words: only pictures and rules wanted

int scanDpi(float nativeDpi, const Page &page, PageSource source)
{
    float dpi = source == PageSource::Scan ? std::clamp(nativeDpi, float(kLeastScanDpi), float(kMostScanDpi))
                                           : float(kLayerScanDpi);
    const float pixels = page.width * page.height * dpi * dpi / (72.0f * 72.0f);
    if (pixels > kMostScanPixels)
        dpi *= std::sqrt(kMostScanPixels / pixels);
    return std::max(1, int(dpi));
}

// Hands a scanned page to the scan pool; false when it is to stay as it was read.
bool startScan(Session &session, PageSource kind, float nativeDpi, const ReadOptions &options,
               PageBudget::Guard &guard, PageRead &read)
{
    ScanPool &pool = *options.scans;
    Page &page = read.page;
    ScanRequest request;
    request.recognise = kind == PageSource::Scan;
    if (request.recognise && !pool.recognitionWanted())
        return false;
    if (request.recognise && !pool.probed()) {
        // Loading recognition (its module, the language data) is the run's work, done once.
        guard.pause();
        pool.canRecognise();
        guard.resume();
    }
    if (request.recognise && !pool.canRecognise()) {
        if (pool.takeUnavailableWarning())
            session.warn(0, pool.unavailableReason() + ": scanned pages are kept as pictures");
        return false;
    }
    request.dpi = scanDpi(nativeDpi, page, kind);
    request.pictures = options.images && !options.background;
    request.background = options.background;
    request.jpegQuality = std::min(options.imagePolicy.jpegQuality, 85);
    const float scale = float(request.dpi) / 72.0f;
    if (!request.recognise)
        for (const Block &b : page.blocks)
            if (b.kind == Block::Text)
                for (const Line &l : b.text.lines)
                    request.knownWords.push_back({int(l.bbox.x0 * scale), int(l.bbox.y0 * scale),
                                                  int(std::ceil(l.bbox.x1 * scale)), int(std::ceil(l.bbox.y1 * scale))});
    try {
        request.raster = renderRaster(session.ctx, read.source.get(), read.bounds, request.dpi,
                                      request.pictures || request.background, guard.cookie());
    } catch (const std::exception &e) {
        session.warn(page.number, "the scan is kept as it is: " + guard.reason(e.what()));
        return false;
    }
    read.placement = {request.recognise, request.background, request.pictures};
    read.scan = pool.submit(std::move(request), page.number);
    return true;
}

// What decides a glyph's style on a page without links.
struct GlyphLook {
    fz_font *font = nullptr;
    float size = 0;
    int color = 0;
    bool outlined = false;
    float rise = 0;
    bool operator==(const GlyphLook &) const = default;
};

// What "Exact" draws in the page's picture instead of writing it.
struct PictureGlyphs {
    GlyphPlaces places;
    Rect box;
    std::vector<Rect> boxes; // of each glyph, or line of glyphs
};

// The page's text and image blocks from its structured text, in the frame `m` of the page as
// read. Invisible text is left out unless it is a scan's own layer (`layerRead`).
PictureGlyphs readBlocks(Session &session, fz_stext_page *text, fz_matrix m, const ReadOptions &options,
                         const LinkCollector &linkAreas, PageRecord &record, bool layerRead, Page &result)
{
    fz_context *ctx = session.ctx;
    const int number = result.number;
    PictureGlyphs drawn;
    std::map<fz_font *, TextStyle> fonts;
    int imageNumber = 0;
    // Most pages are read as they stand: their glyphs need no turning.
    const bool upright = fz_is_identity(m);
    for (fz_stext_block *b = text->first_block; b; b = b->next) {
        Block block;
        block.bbox = toRect(b->bbox, m);
        if (b->type == FZ_STEXT_BLOCK_IMAGE) {
            ++imageNumber;
            if (!options.images || block.bbox.empty())
                continue;
            block.kind = Block::Picture;
            try {
                block.image = encodeImage(ctx, b->u.i.image, options.imagePolicy, b->u.i.transform);
            } catch (const std::exception &e) {
                session.warn(number, "image " + std::to_string(imageNumber) + " left out: " + e.what());
                continue;
            }
            result.blocks.push_back(std::move(block));
            continue;
        }
        if (b->type != FZ_STEXT_BLOCK_TEXT)
            continue;
        block.kind = Block::Text;
        block.text.bbox = block.bbox;
        for (fz_stext_line *l = b->u.t.first_line; l; l = l->next) {
            Line line;
            line.bbox = toRect(l->bbox, m);
            line.baseline = baselineOf(l, m);
            std::vector<fz_point> origins; // of the line's glyphs, in MuPDF's device space
            GlyphLook lastLook;            // of the glyph last put in the line
            for (fz_stext_char *ch = l->first_char; ch; ch = ch->next) {
                const bool invisible = record.invisibleGlyphs.take(ch->origin);
                if (invisible && !layerRead)
                    continue;
                // A control code is no text, but its glyph shows on the page.
                const bool control = ch->c < 0x20 && ch->c != '\t';
                if (control && (invisible || !options.background))
                    continue;
                // A glyph without a Unicode mapping is no text: "Exact" draws it in the page's
                // picture below, the other layouts leave it out rather than write a "?" mark.
                if (ch->c == 0xFFFD && !options.background)
                    continue;
                // Letters made bold by outlining them.
                const bool outlined = !invisible && record.strokedGlyphs.contains(ch->origin);
                const fz_point at = upright ? ch->origin : fz_transform_point(ch->origin, m);
                // A blank takes the place of the glyph before it, raised or not: it is never raised.
                const float size = glyphSize(ch);
                const GlyphLook look{ch->font, size, ch->color, outlined,
                                     ch->c != ' ' ? riseOf(line.baseline - at.y, size) : 0.0f};
                // A glyph that looks like the one before it, on a page without links, goes on in
                // that one's span: its style is not built again.
                const bool asBefore = linkAreas.empty() && !line.spans.empty() && look == lastLook;
                TextStyle built;
                if (!asBefore) {
                    built = styleOf(ctx, ch, fonts, linkAreas);
                    built.bold = built.bold || outlined;
                    built.rise = look.rise;
                }
                const TextStyle &style = asBefore ? line.spans.back().style : built;
                fz_rect r = fz_rect_from_quad(upright ? ch->quad : fz_transform_quad(ch->quad, m));
                if (options.background && !invisible && (control || drawnAsPicture(char32_t(ch->c), style))) {
                    drawn.places.add(ch->origin);
                    drawn.box.unite({r.x0, r.y0, r.x1, r.y1});
                    drawn.boxes.push_back({r.x0, r.y0, r.x1, r.y1});
                    continue;
                }
                Glyph g{char32_t(ch->c), r.x0, r.x1};
                if (!asBefore && (line.spans.empty() || !(line.spans.back().style == style)))
                    line.spans.push_back({style, {}});
                line.spans.back().glyphs.push_back(g);
                lastLook = look;
                origins.push_back(ch->origin);
            }
            separateItems(line);
            if (options.fitter)
                options.fitter->measure(line);
            // A line the reader's font cannot be narrowed to is drawn: wrapped, it would run
            // over the lines below.
            if (options.background && fitScale(line) < MinCharScale) {
                for (const fz_point &o : origins)
                    drawn.places.add(o);
                drawn.box.unite(line.bbox);
                drawn.boxes.push_back(line.bbox);
                continue;
            }
            if (!line.spans.empty())
                block.text.lines.push_back(std::move(line));
        }
        if (!block.text.lines.empty())
            result.blocks.push_back(std::move(block));
    }
    return drawn;
}

} // namespace

std::optional<PageRead> readPage(Session &session, int pageIndex, const ReadOptions &options, PageBudget::Guard &guard)
{
    fz_context *ctx = session.ctx;
    const int number = pageIndex + 1;
    PageRead read;
    StextPagePtr text;
    LinkPtr links;
    PageRecord record;
    try {
        read.source = fzMake<PagePtr>(ctx, [&] { return fz_load_page(ctx, session.doc, pageIndex); });
        const fz_rect bounds = fzCall(ctx, [&] { return fz_bound_page(ctx, read.source.get()); });
        text = fzMake<StextPagePtr>(ctx, [&] { return fz_new_stext_page(ctx, bounds); });
        fz_stext_options opts{};
        opts.flags = FZ_STEXT_MEDIABOX_CLIP | (options.images || options.scans ? FZ_STEXT_PRESERVE_IMAGES : 0);
        DevicePtr dev = fzMake<DevicePtr>(ctx, [&] { return fz_new_stext_device(ctx, text.get(), &opts); });
        // What the page paints is noted on the way to the text device. "Exact" draws the page
        // again without its text: it is interpreted once, into a display list that both play.
        DevicePtr recorder = fzMake<DevicePtr>(ctx, [&] { return newPageRecorder(ctx, dev.get(), &record); });
        if (options.background) {
            read.figures =
                fzMake<DisplayListPtr>(ctx, [&] { return fz_new_display_list(ctx, bounds); });
            DevicePtr list =
                fzMake<DevicePtr>(ctx, [&] { return fz_new_list_device(ctx, read.figures.get()); });
            list->hints = recorder->hints;
            fzCall(ctx, [&] {
                fz_run_page(ctx, read.source.get(), list.get(), fz_identity, guard.cookie());
                fz_close_device(ctx, list.get());
            });
        }
        fzCall(ctx, [&] {
            if (read.figures)
                fz_run_display_list(ctx, read.figures.get(), recorder.get(), fz_identity,
                                    fz_infinite_rect, guard.cookie());
            else
                fz_run_page(ctx, read.source.get(), recorder.get(), fz_identity, guard.cookie());
            fz_close_device(ctx, recorder.get());
            fz_close_device(ctx, dev.get());
        });
        if (guard.timedOut())
            throw std::runtime_error("");
        // Broken link annotations cost the links, not the page.
        try {
            links = fzMake<LinkPtr>(ctx, [&] { return fz_load_links(ctx, read.source.get()); });
        } catch (const MupdfError &) {
        }
        read.bounds = bounds;
    } catch (const std::exception &e) {
        session.warn(number, guard.reason(e.what()));
        return std::nullopt;
    }
    const LinkCollector linkAreas(ctx, links.get());

    Page &result = read.page;
    result.number = number;
    // A page whose text runs up or down is read turned, so that its rows stay rows; what it
    // paints turns with its text.
    const PageTurn turn = pageTurn(text.get(), read.bounds);
    result.width = turn.width;
    result.height = turn.height;
    const fz_matrix m = turn.matrix;
    read.toPage = m;
    RulesAndFills shapes = rulesAndFills(record, m);
    result.rules = std::move(shapes.rules);
    result.fills = std::move(shapes.fills);
    read.drawable = options.background || options.drawings;
    if (read.drawable) {
        read.drawing.paths = drawnPaths(record, m);
        read.drawing.incomplete = record.incomplete;
        if (!record.imageBox.empty())
            read.drawing.imageBox = toRect(fz_make_rect(record.imageBox.x0, record.imageBox.y0, record.imageBox.x1,
                                                        record.imageBox.y1), m);
    }
    // What kind of page it is decides what its hidden text is: a scan's own layer is its text,
    // anywhere else text drawn invisibly is never shown.
    float nativeDpi = 0;
    const PageFacts facts = pageFacts(text.get(), m, result, record, &nativeDpi);
    const PageSource kind = options.scans ? classifyPage(facts) : PageSource::Text;
    const bool layerRead = kind == PageSource::InvisibleLayer && turn.quarterTurns == 0;
    const PictureGlyphs pictureGlyphs = readBlocks(session, text.get(), m, options, linkAreas, record, layerRead, result);
    text.reset();
    if (options.scans) {
        // A hidden layer read turned would not meet its scan's raster; it stays as read. A scan
        // at work brings its own pictures: the layout draws nothing more from the page.
        if (kind == PageSource::Scan || layerRead)
            if (startScan(session, kind, nativeDpi, options, guard, read)) {
                read.drawable = false;
                return read;
            }
    }
    if (options.background) {
        ReaderShapes shapes = readerShapes(record, m, pictureGlyphs.boxes, result.width, result.height);
        addBackground(session, read, options.imagePolicy, guard, pictureGlyphs.places, pictureGlyphs.box, shapes);
    }
    return read;
}

void finishScan(Session &session, PageRead &read, const ReadOptions &options)
{
    Page &page = read.page;
    if (!read.scan)
        return;
    ScanOutcome outcome = read.scan->get();
    read.scan.reset();
    if (!outcome.result) {
        session.warn(page.number, "the scan is kept as it is: " + outcome.failure);
        return;
    }
    placeScan(page, *outcome.result, read.placement);
    if (options.fitter && read.placement.recognised) {
        for (Block &b : page.blocks)
            if (b.kind == Block::Text)
                for (Line &l : b.text.lines)
                    options.fitter->measure(l);
    }
}

Block drawnFigure(Session &session, PageRead &read, const Rect &area, const ImagePolicy &policy,
                  PageBudget::Guard &guard)
{
    Block figure;
    figure.kind = Block::Picture;
    fz_context *ctx = session.ctx;
    // Interpreting the page for each figure would cost figures times paths on a page of charts.
    if (!read.figures) {
        read.figures = fzMake<DisplayListPtr>(ctx, [&] { return fz_new_display_list(ctx, read.bounds); });
        DevicePtr recorder = fzMake<DevicePtr>(ctx, [&] { return fz_new_list_device(ctx, read.figures.get()); });
        fzCall(ctx, [&] {
            fz_run_page(ctx, read.source.get(), recorder.get(), fz_identity, guard.cookie());
            fz_close_device(ctx, recorder.get());
        });
    }
    if (guard.timedOut())
        throw std::runtime_error(guard.reason(""));
    const Rect around{area.x0 - 1, area.y0 - 1, area.x1 + 1, area.y1 + 1};
    figure.image = renderWithoutText(ctx, {read.source.get(), read.figures.get()}, read.toPage, around, kDrawingDpi,
                                     false, policy, guard.cookie(), &figure.bbox);
    if (guard.timedOut())
        throw std::runtime_error(guard.reason(""));
    return figure;
}

} // namespace conv::doc
