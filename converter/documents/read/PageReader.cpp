#include "PageReader.h"

#include "layout/BidiLine.h"
#include "layout/FigureFinder.h"
#include "FontClassifier.h"
#include "LineFitter.h"
#include "LinkCollector.h"
#include "PageDrawing.h"
#include "PageTurn.h"
#include "PathRecorder.h"
#include "layout/TextRules.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>

namespace conv::doc {

namespace {

bool containsWord(const std::string &name, const char *word)
{
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower.find(word) != std::string::npos;
}

TextStyle styleOf(fz_context *ctx, const fz_stext_char *ch, std::map<fz_font *, TextStyle> &fonts,
                  const LinkCollector &links)
{
    auto it = fonts.find(ch->font);
    if (it == fonts.end()) {
        TextStyle s;
        std::string name = ch->font ? fz_font_name(ctx, ch->font) : "";
        s.family = fontFamily(name);
        s.bold = ch->font && (fz_font_is_bold(ctx, ch->font) || containsWord(name, "bold")
                              || containsWord(name, "black") || containsWord(name, "heavy"));
        s.italic = ch->font && (fz_font_is_italic(ctx, ch->font) || containsWord(name, "italic")
                                || containsWord(name, "oblique"));
        const FontClass cls = classifyFont(name, ch->font && fz_font_is_serif(ctx, ch->font),
                                           ch->font && fz_font_is_monospaced(ctx, ch->font));
        s.serif = cls == FontClass::Serif;
        s.mono = cls == FontClass::Mono;
        s.symbol = cls == FontClass::Symbol;
        it = fonts.emplace(ch->font, s).first;
    }
    TextStyle s = it->second;
    s.size = std::round(ch->size * 10) / 10;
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

Rect toRect(fz_rect r, float dx, float dy) { return {r.x0 - dx, r.y0 - dy, r.x1 - dx, r.y1 - dy}; }

struct PageOwner {
    fz_context *ctx;
    fz_page *page = nullptr;
    ~PageOwner() { fz_drop_page(ctx, page); }
};

constexpr float kDrawingDpi = 150;
constexpr float kMaxDrawingPixels = 16e6f;

// The page's drawings: in "Exact" one picture of everything but the text (which then holds the
// images too), else its vector figures as pictures where they stand in the reading order.
void addDrawings(Session &session, fz_page *source, const PageDrawing &drawing, fz_rect bounds,
                 const ReadOptions &options, PageBudget::Guard &guard, Page &page)
{
    fz_context *ctx = session.ctx;
    try {
        if (drawing.incomplete)
            throw std::runtime_error("out of memory");
        if (options.background) {
            if (!drawsShapes(drawing.paths, page.width, page.height))
                return;
            // A large page is drawn at a lower resolution, so that the file stays reasonable.
            const float dpi = std::min(kDrawingDpi, 72 * std::sqrt(kMaxDrawingPixels / (page.width * page.height)));
            ImagePolicy policy = options.imagePolicy;
            policy.photosAsJpeg = true;
            policy.jpegQuality = std::min(policy.jpegQuality, 85);
            // Only where something is drawn: often a rule or two.
            Rect used = drawing.imageBox;
            for (const DrawnPath &p : drawing.paths)
                if (!p.white)
                    used.unite(p.box);
            const fz_rect area = fz_intersect_rect(
                fz_rect{used.x0 + bounds.x0 - 2, used.y0 + bounds.y0 - 2, used.x1 + bounds.x0 + 2, used.y1 + bounds.y0 + 2},
                bounds);
            fz_rect drawn = fz_empty_rect;
            Image background = renderWithoutText(ctx, source, area, dpi, true, policy, guard.cookie(), &drawn);
            if (guard.timedOut())
                throw std::runtime_error(guard.reason(""));
            if (background.data.empty())
                return;
            page.background = std::move(background);
            page.backgroundBox = toRect(drawn, bounds.x0, bounds.y0);
            std::erase_if(page.blocks, [](const Block &b) { return b.kind == Block::Picture; });
            return;
        }
        if (options.textRules)
            markTextRules(page, drawing.paths);
        if (!options.figures || !options.images)
            return;
        std::vector<Rect> lines;
        for (const Block &b : page.blocks)
            if (b.kind == Block::Text)
                for (const Line &l : b.text.lines)
                    lines.push_back(l.bbox);
        for (const Rect &area : findFigures(drawing.paths, lines, page.width, page.height)) {
            const fz_rect r{area.x0 + bounds.x0 - 1, area.y0 + bounds.y0 - 1, area.x1 + bounds.x0 + 1,
                            area.y1 + bounds.y0 + 1};
            Block figure;
            figure.kind = Block::Picture;
            fz_rect drawn = fz_empty_rect;
            figure.image = renderWithoutText(ctx, source, r, kDrawingDpi, false, options.imagePolicy, guard.cookie(), &drawn);
            figure.bbox = toRect(drawn, bounds.x0, bounds.y0);
            if (guard.timedOut())
                throw std::runtime_error(guard.reason(""));
            if (!figure.image.data.empty())
                insertByPosition(page.blocks, std::move(figure));
        }
    } catch (const std::exception &e) {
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

std::optional<Page> readPage(Session &session, int pageIndex, const ReadOptions &options)
{
    fz_context *ctx = session.ctx;
    const int number = pageIndex + 1;
    PageOwner owner{ctx};
    fz_stext_page *text = nullptr;
    fz_device *dev = nullptr;
    fz_device *drawingRecorder = nullptr;
    PageDrawing drawing;
    const bool drawings = options.background || (options.figures && options.images) || options.textRules;
    fz_link *links = nullptr;
    fz_device *recorder = nullptr;
    RecordedPaths paths;
    fz_rect bounds = fz_empty_rect;
    bool failed = false;
    char message[512] = {0};
    PageBudget::Guard guard(session.budget, number);
    fz_var(owner.page);
    fz_var(text);
    fz_var(dev);
    fz_var(drawingRecorder);
    fz_var(recorder);
    fz_var(bounds);
    fz_var(failed);
    fz_var(links);
    fz_try(ctx)
    {
        owner.page = fz_load_page(ctx, session.doc, pageIndex);
        fz_page *page = owner.page;
        bounds = fz_bound_page(ctx, page);
        text = fz_new_stext_page(ctx, bounds);
        fz_stext_options opts{};
        opts.flags = FZ_STEXT_MEDIABOX_CLIP | (options.images ? FZ_STEXT_PRESERVE_IMAGES : 0);
        dev = fz_new_stext_device(ctx, text, &opts);
        // Table rules and fills, and the drawings, are noted on the way to the text device; the
        // page is run again only to draw a picture of the drawings.
        if (drawings)
            drawingRecorder = newDrawingRecorder(ctx, dev, &drawing, {bounds.x0, bounds.y0});
        recorder = newPathRecorder(ctx, drawingRecorder ? drawingRecorder : dev, &paths);
        fz_run_page(ctx, page, recorder, fz_identity, guard.cookie());
        fz_close_device(ctx, recorder);
        if (drawingRecorder)
            fz_close_device(ctx, drawingRecorder);
        fz_close_device(ctx, dev);
        // Broken link annotations cost the links, not the page.
        fz_try(ctx)
            links = fz_load_links(ctx, page);
        fz_catch(ctx)
            links = nullptr;
    }
    fz_always(ctx)
    {
        fz_drop_device(ctx, recorder);
        fz_drop_device(ctx, drawingRecorder);
        fz_drop_device(ctx, dev);
    }
    fz_catch(ctx)
    {
        failed = true;
        std::snprintf(message, sizeof message, "%s", fz_caught_message(ctx));
    }
    if (!failed && guard.timedOut()) {
        failed = true;
        message[0] = 0;
    }
    const LinkCollector linkAreas(ctx, links);
    if (failed) {
        fz_drop_stext_page(ctx, text);
        session.warn(number, guard.reason(message));
        return std::nullopt;
    }

    Page result;
    result.number = number;
    // A page whose text runs up or down is read turned, so that its rows stay rows.
    const PageTurn turn = pageTurn(text, bounds);
    result.width = turn.width;
    result.height = turn.height;
    const fz_matrix m = turn.matrix;
    for (const Shape &s : paths.rules)
        result.rules.push_back({toRect(fz_make_rect(s.box.x0, s.box.y0, s.box.x1, s.box.y1), m), s.color});
    for (const Shape &s : paths.fills)
        result.fills.push_back({toRect(fz_make_rect(s.box.x0, s.box.y0, s.box.x1, s.box.y1), m), s.color});
    std::map<fz_font *, TextStyle> fonts;
    LineFitter fitter(ctx);
    int imageNumber = 0;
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
            line.baseline = l->first_char ? fz_transform_point(l->first_char->origin, m).y : line.bbox.y1;
            for (fz_stext_char *ch = l->first_char; ch; ch = ch->next) {
                if (ch->c < 0x20 && ch->c != '\t')
                    continue;
                TextStyle style = styleOf(ctx, ch, fonts, linkAreas);
                fz_rect r = fz_rect_from_quad(fz_transform_quad(ch->quad, m));
                Glyph g{char32_t(ch->c), r.x0, r.x1};
                if (line.spans.empty() || !(line.spans.back().style == style))
                    line.spans.push_back({style, {}});
                line.spans.back().glyphs.push_back(g);
            }
            if (options.fitLines)
                fitter.measure(line);
            toLogicalOrder(line);
            if (!line.spans.empty())
                block.text.lines.push_back(std::move(line));
        }
        if (!block.text.lines.empty())
            result.blocks.push_back(std::move(block));
    }
    fz_drop_stext_page(ctx, text);
    // Drawings are placed on the page as drawn; a page read turned keeps its text and tables.
    if (drawings && turn.quarterTurns == 0)
        addDrawings(session, owner.page, drawing, bounds, options, guard, result);
    return result;
}

} // namespace conv::doc
