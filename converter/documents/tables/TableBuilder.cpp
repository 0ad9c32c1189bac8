#include "TableBuilder.h"

#include "TableSettings.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <numeric>

namespace conv::doc {

namespace {

// The bands between the cells of rows [first, last) that none of them covers with text.
std::vector<std::pair<float, float>> clearBands(const std::vector<std::vector<TableCell>> &rows, size_t first,
                                                size_t last)
{
    std::vector<std::pair<float, float>> ink;
    float from = 1e9f;
    for (size_t r = first; r < last; ++r)
        for (const TableCell &c : rows[r]) {
            from = std::min(from, c.bbox.x0);
            float start = c.bbox.x0;
            for (const WordGap &g : c.gaps) {
                ink.push_back({start, g.x0});
                start = g.x1;
            }
            ink.push_back({start, c.bbox.x1});
        }
    std::sort(ink.begin(), ink.end());
    std::vector<std::pair<float, float>> bands;
    float covered = from;
    for (const auto &[a, b] : ink) {
        if (a - covered >= Tables.minBand)
            bands.push_back({covered, a});
        covered = std::max(covered, b);
    }
    return bands;
}

TableCell piece(const TableCell &c, size_t begin, size_t end, float x0, float x1)
{
    TableCell p = c;
    p.text = c.text.substr(begin, end - begin);
    while (!p.text.empty() && p.text.back() == ' ')
        p.text.pop_back();
    p.bbox.x0 = x0;
    p.bbox.x1 = x1;
    p.gaps.clear();
    for (const WordGap &g : c.gaps)
        if (g.offset > begin && g.offset < end)
            p.gaps.push_back({g.x0, g.x1, g.offset - begin});
    return p;
}

} // namespace

namespace {

bool looksNumeric(const std::string &text)
{
    bool digit = false;
    for (char c : text) {
        if (c >= '0' && c <= '9')
            digit = true;
        else if (!std::strchr(" ,.'%()+-$", c))
            return false;
    }
    return digit;
}

} // namespace

void joinWrappedLines(std::vector<std::vector<TableCell>> &rows)
{
    const size_t n = rows.size();
    std::vector<bool> numeric(n), fragment(n);
    for (size_t r = 0; r < n; ++r) {
        numeric[r] = std::any_of(rows[r].begin(), rows[r].end(), [](const TableCell &c) { return looksNumeric(c.text); });
        fragment[r] = !numeric[r];
    }
    auto cellIn = [&](std::vector<TableCell> &row, const TableCell &c) -> TableCell * {
        for (TableCell &a : row)
            if (a.column == c.column && a.lastColumn == c.lastColumn && !looksNumeric(a.text) &&
                a.bold == c.bold)
                return &a;
        return nullptr;
    };
    // The row a line of wrapped cells belongs to: the nearer of the rows around it (cells are
    // aligned to their top or to their bottom), through further lines of the same cells.
    std::vector<long> target(n, -1);
    for (size_t r = 0; r < n; ++r) {
        if (!fragment[r])
            continue;
        const float height = std::max(1.0f, rows[r].front().bbox.height());
        const float up = r > 0 ? rows[r].front().baseline - rows[r - 1].front().baseline : 1e9f;
        const float down = r + 1 < n ? rows[r + 1].front().baseline - rows[r].front().baseline : 1e9f;
        const long step = down < up ? 1 : -1;
        if (std::min(up, down) > 1.5f * height)
            continue;
        long t = long(r) + step;
        while (t >= 0 && t < long(n) && fragment[size_t(t)]
               && std::fabs(rows[size_t(t)].front().baseline - rows[size_t(t - step)].front().baseline) <= 1.5f * height)
            t += step;
        if (t < 0 || t >= long(n) || !numeric[size_t(t)] || rows[r].size() >= rows[size_t(t)].size())
            continue;
        if (std::fabs(rows[size_t(t)].front().baseline - rows[size_t(t - step)].front().baseline) > 1.5f * height)
            continue;
        bool fits = true;
        for (const TableCell &c : rows[r])
            fits = fits && cellIn(rows[size_t(t)], c);
        if (fits)
            target[r] = t;
    }
    // A line joins its row only together with the lines between them: one that stays a row of
    // its own (a bold title) keeps the lines beyond it out, or they would pass it.
    for (bool changed = true; changed;) {
        changed = false;
        for (size_t r = 0; r < n; ++r) {
            if (target[r] < 0)
                continue;
            const size_t t = size_t(target[r]);
            for (size_t m = std::min(r, t) + 1; m < std::max(r, t); ++m)
                if (target[m] != target[r]) {
                    target[r] = -1;
                    changed = true;
                    break;
                }
        }
    }
    // Lines above a row go before its text, lines below after it, in order.
    for (size_t r = n; r-- > 0;)
        if (target[r] >= 0 && size_t(target[r]) > r)
            for (const TableCell &c : rows[r]) {
                TableCell *a = cellIn(rows[size_t(target[r])], c);
                a->text = c.text + ' ' + a->text;
                a->bbox.unite(c.bbox);
            }
    for (size_t r = 0; r < n; ++r)
        if (target[r] >= 0 && size_t(target[r]) < r)
            for (const TableCell &c : rows[r]) {
                TableCell *a = cellIn(rows[size_t(target[r])], c);
                a->text += ' ' + c.text;
                a->bbox.unite(c.bbox);
            }
    std::vector<std::vector<TableCell>> out;
    for (size_t r = 0; r < n; ++r)
        if (target[r] < 0)
            out.push_back(std::move(rows[r]));
    rows = std::move(out);
}

void cutAtClearBands(std::vector<std::vector<TableCell>> &rows, int minRows)
{
    size_t start = 0;
    auto cut = [&](size_t end) {
        if (end - start < size_t(minRows))
            return;
        auto bands = clearBands(rows, start, end);
        if (bands.empty())
            return;
        // Most rows running through a band inside a cell: columns set as close as words. Most
        // rows keeping it between cells: a column gap, which a cell of another row may span
        // (a header over two columns), so such a cell is cut only where its words line up with
        // the cells of the other rows (a column's left or right edge).
        auto tight = [&](const std::pair<float, float> &b) {
            int within = 0, between = 0;
            for (size_t r = start; r < end; ++r)
                for (const TableCell &c : rows[r])
                    if (c.bbox.x0 < b.first && c.bbox.x1 > b.second)
                        ++within;
            for (size_t r = start; r < end; ++r)
                for (size_t i = 0; i + 1 < rows[r].size(); ++i)
                    if (rows[r][i].bbox.x1 <= b.second && rows[r][i + 1].bbox.x0 >= b.first)
                        ++between;
            return within >= between;
        };
        // The same words in every row across a band are a repeated value, not two columns; the
        // same words on one side of it in every row are a label and its number ("Line 1",
        // "Line 2"), not two columns either.
        auto repeated = [&](const std::pair<float, float> &b) {
            std::string before, after;
            int crossing = 0;
            bool sameBefore = true, sameAfter = true;
            for (size_t r = start; r < end; ++r)
                for (const TableCell &c : rows[r]) {
                    if (!(c.bbox.x0 < b.first && c.bbox.x1 > b.second))
                        continue;
                    auto g = std::find_if(c.gaps.begin(), c.gaps.end(), [&](const WordGap &w) {
                        return w.x0 <= b.first + 0.01f && w.x1 >= b.second - 0.01f;
                    });
                    const size_t at = g == c.gaps.end() ? c.text.size() : g->offset;
                    std::string left = c.text.substr(0, at), right = c.text.substr(at);
                    while (!left.empty() && left.back() == ' ')
                        left.pop_back();
                    if (crossing > 0) {
                        sameBefore = sameBefore && left == before;
                        sameAfter = sameAfter && right == after;
                    }
                    before = std::move(left);
                    after = std::move(right);
                    ++crossing;
                }
            return crossing >= 2 && (sameBefore || sameAfter);
        };
        std::erase_if(bands, repeated);
        std::vector<bool> tightBand(bands.size());
        for (size_t i = 0; i < bands.size(); ++i)
            tightBand[i] = tight(bands[i]);
        auto lined = [&](size_t row, const WordGap &g) {
            size_t edges = 0;
            for (size_t r = start; r < end; ++r)
                if (r != row)
                    edges += std::any_of(rows[r].begin(), rows[r].end(), [&](const TableCell &c) {
                        return std::fabs(c.bbox.x0 - g.x1) < 0.75f || std::fabs(c.bbox.x1 - g.x0) < 0.75f;
                    }) ? 1 : 0;
            return edges >= std::max<size_t>(2, (end - start - 1) / 2);
        };
        for (size_t r = start; r < end; ++r) {
            std::vector<TableCell> out;
            for (const TableCell &c : rows[r]) {
                size_t begin = 0;
                float x0 = c.bbox.x0;
                for (const WordGap &g : c.gaps) {
                    bool cutHere = false;
                    for (size_t i = 0; i < bands.size() && !cutHere; ++i)
                        if (bands[i].first >= g.x0 - 0.01f && bands[i].second <= g.x1 + 0.01f)
                            cutHere = tightBand[i] || lined(r, g);
                    if (!cutHere)
                        continue;
                    out.push_back(piece(c, begin, g.offset, x0, g.x0));
                    begin = g.offset;
                    x0 = g.x1;
                }
                out.push_back(begin == 0 ? c : piece(c, begin, c.text.size(), x0, c.bbox.x1));
            }
            rows[r] = std::move(out);
        }
    };
    for (size_t r = 0; r < rows.size(); ++r)
        if (rows[r].size() < 2) {
            cut(r);
            start = r + 1;
        }
    cut(rows.size());
}

namespace {

// Rows from shared baselines, top to bottom, each row's cells left to right. The cells are
// sorted by index (they are large to move) and moved once, into their rows.
std::vector<std::vector<TableCell>> rowsOf(std::vector<TableCell> cells)
{
    std::vector<size_t> order(cells.size());
    std::iota(order.begin(), order.end(), size_t(0));
    // Rows: pieces whose baselines agree within a fraction of their height.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return cells[a].baseline < cells[b].baseline; });
    std::vector<std::vector<size_t>> byRow;
    for (size_t i : order) {
        const TableCell &c = cells[i];
        float tolerance = 0.4f * std::max(c.bbox.height(), 1.0f);
        if (!byRow.empty() && std::fabs(c.baseline - cells[byRow.back().front()].baseline) <= tolerance)
            byRow.back().push_back(i);
        else
            byRow.push_back({i});
    }
    std::vector<std::vector<TableCell>> rows(byRow.size());
    for (size_t r = 0; r < byRow.size(); ++r) {
        std::vector<size_t> &row = byRow[r];
        std::stable_sort(row.begin(), row.end(),
                         [&](size_t a, size_t b) { return cells[a].bbox.x0 < cells[b].bbox.x0; });
        // Pieces drawn on top of each other are one cell.
        std::vector<TableCell> &merged = rows[r];
        merged.reserve(row.size());
        for (size_t i : row) {
            TableCell &c = cells[i];
            if (!merged.empty() && c.bbox.x0 < merged.back().bbox.x1 - 0.5f) {
                merged.back().text += ' ' + c.text;
                merged.back().bbox.unite(c.bbox);
            } else {
                merged.push_back(std::move(c));
            }
        }
    }
    return rows;
}

// Rows placed in columns, before the lines of wrapped cells are joined.
Table placedTable(std::vector<std::vector<TableCell>> rows)
{
    Table table;
    table.rows = std::move(rows);
    if (table.rows.empty())
        return table;

    // Columns: the union of the extents of cells in the rows holding the most cells (the body
    // of a table), so that left, right and centre aligned columns all join up. Text alone on
    // its row and headers centred over several columns do not widen them.
    size_t most = 0;
    for (const auto &row : table.rows)
        most = std::max(most, row.size());
    const size_t full = std::max<size_t>(2, (most * 3 + 3) / 4);
    std::vector<Rect> spans;
    for (const auto &row : table.rows)
        if (row.size() >= full)
            for (const TableCell &c : row)
                spans.push_back(c.bbox);
    if (spans.empty())
        for (const auto &row : table.rows)
            for (const TableCell &c : row)
                spans.push_back(c.bbox);
    std::sort(spans.begin(), spans.end(), [](const Rect &a, const Rect &b) { return a.x0 < b.x0; });
    for (const Rect &r : spans) {
        if (!table.columns.empty() && r.x0 <= table.columns.back().x1)
            table.columns.back().x1 = std::max(table.columns.back().x1, r.x1);
        else
            table.columns.push_back({r.x0, 0, r.x1, 0});
    }

    // A centred header can sit clear of the narrow values below it: neighbouring columns that
    // never hold cells on the same row, and stand close together, are one column.
    if (table.columns.size() > 1) {
        float gapLimit = 0;
        for (const auto &row : table.rows)
            gapLimit = std::max(gapLimit, 3.0f * row.front().bbox.height());
        std::vector<std::vector<bool>> used(table.columns.size(), std::vector<bool>(table.rows.size(), false));
        for (size_t r = 0; r < table.rows.size(); ++r)
            if (table.rows[r].size() >= 2)
                for (const TableCell &c : table.rows[r])
                    for (size_t i = 0; i < table.columns.size(); ++i)
                        if (c.bbox.x0 < table.columns[i].x1 && c.bbox.x1 > table.columns[i].x0)
                            used[i][r] = true;
        for (size_t i = 0; i + 1 < table.columns.size();) {
            bool together = false;
            for (size_t r = 0; r < table.rows.size(); ++r)
                together = together || (used[i][r] && used[i + 1][r]);
            if (!together && table.columns[i + 1].x0 - table.columns[i].x1 < gapLimit) {
                table.columns[i].x1 = table.columns[i + 1].x1;
                for (size_t r = 0; r < table.rows.size(); ++r)
                    used[i][r] = used[i][r] || used[i + 1][r];
                table.columns.erase(table.columns.begin() + long(i) + 1);
                used.erase(used.begin() + long(i) + 1);
            } else {
                ++i;
            }
        }
    }

    auto columnOf = [&](const Rect &b) {
        int best = -1;
        float bestOverlap = 0;
        for (size_t i = 0; i < table.columns.size(); ++i) {
            const Rect &col = table.columns[i];
            if (b.x0 >= col.x0 && b.x0 <= col.x1)
                return int(i);
            float overlap = std::min(b.x1, col.x1) - std::max(b.x0, col.x0);
            if (overlap > bestOverlap) {
                bestOverlap = overlap;
                best = int(i);
            }
        }
        if (best >= 0)
            return best;
        // Outside every column: the nearest one.
        float bestDistance = 0;
        for (size_t i = 0; i < table.columns.size(); ++i) {
            const Rect &col = table.columns[i];
            float d = b.x1 < col.x0 ? col.x0 - b.x1 : b.x0 - col.x1;
            if (best < 0 || d < bestDistance) {
                best = int(i);
                bestDistance = d;
            }
        }
        return best;
    };
    for (auto &row : table.rows) {
        std::vector<TableCell> placed;
        for (TableCell &c : row) {
            c.column = columnOf(c.bbox);
            c.lastColumn = c.column;
            while (size_t(c.lastColumn) + 1 < table.columns.size()
                   && c.bbox.x1 > table.columns[size_t(c.lastColumn) + 1].x0 + 1)
                ++c.lastColumn;
            if (!placed.empty() && c.column <= placed.back().lastColumn) {
                // Two pieces in one column of this row: keep them together in one cell.
                ++table.joined;
                placed.back().joined += 1 + c.joined;
                placed.back().text += ' ' + c.text;
                placed.back().bbox.unite(c.bbox);
                placed.back().bold = placed.back().bold && c.bold;
                placed.back().lastColumn = std::max(placed.back().lastColumn, c.lastColumn);
            } else {
                placed.push_back(std::move(c));
            }
        }
        row = std::move(placed);
    }
    return table;
}

} // namespace

Table buildTable(std::vector<TableCell> cells)
{
    std::vector<std::vector<TableCell>> rows = rowsOf(std::move(cells));
    cutAtClearBands(rows, 3);
    Table table = placedTable(std::move(rows));
    joinWrappedLines(table.rows);
    return table;
}

namespace {

// Rows of `rows` [first, last) that stand at most 1.5 line heights apart, as the lines of one
// block do, with the usual distance between their baselines.
struct Band {
    size_t first = 0, last = 0;
    float pitch = 0;
};

std::vector<Band> bandsOf(const std::vector<std::vector<TableCell>> &rows)
{
    std::vector<Band> bands;
    for (size_t r = 0; r < rows.size(); ++r) {
        const float height = std::max(
            {1.0f, rows[r].front().bbox.height(), r ? rows[r - 1].front().bbox.height() : 0});
        if (r == 0 || rows[r].front().baseline - rows[r - 1].front().baseline > 1.5f * height)
            bands.push_back({r, r, 0});
        bands.back().last = r + 1;
    }
    for (Band &b : bands) {
        std::vector<float> pitches;
        for (size_t r = b.first + 1; r < b.last; ++r)
            pitches.push_back(rows[r].front().baseline - rows[r - 1].front().baseline);
        b.pitch = median(std::move(pitches));
    }
    return bands;
}

// A band of two lines or more with pieces side by side: a row of blocks, if its neighbours agree.
bool blockRow(const std::vector<std::vector<TableCell>> &rows, const Band &b)
{
    float left = -1e9f, right = 1e9f; // the rightmost start and the leftmost end of a piece
    for (size_t r = b.first; r < b.last; ++r)
        for (const TableCell &c : rows[r]) {
            left = std::max(left, c.bbox.x0);
            right = std::min(right, c.bbox.x1);
        }
    return b.last - b.first >= 2 && left > right;
}

// Whether boxes line up: they share a left edge, a right edge or a centre.
bool lineUp(const std::vector<Rect> &boxes, float tolerance)
{
    auto spread = [&](auto value) {
        float lo = 1e9f, hi = -1e9f;
        for (const Rect &r : boxes) {
            lo = std::min(lo, value(r));
            hi = std::max(hi, value(r));
        }
        return hi - lo;
    };
    return spread([](const Rect &r) { return r.x0; }) <= tolerance ||
           spread([](const Rect &r) { return r.x1; }) <= tolerance ||
           spread([](const Rect &r) { return (r.x0 + r.x1) / 2; }) <= tolerance;
}

// The blocks of the rows of blocks `bands` (rows [first, last) of `rows`): one row of the table
// for each band, a cell for each column holding its lines top to bottom, each line its own.
// Empty unless they stand as a grid: no line runs across two columns; each block's lines line
// up, as do the blocks of each column; each block stands at the top, the bottom or the middle
// of its row; a gutter of 1.5 line heights at least parts the columns; no text block of the
// page holds lines of two columns (a label and its field on one line are one block) unless
// three columns or more stand at an even pitch; most blocks hold two lines or more, each at one
// line pitch; the PDF does not draw them column by column (columns of text read down); and no
// block holds two numbers (rows of figures with gaps between groups of them are a table's rows).
Table gridOfBlocks(const std::vector<std::vector<TableCell>> &rows, const std::vector<Band> &bands)
{
    std::vector<TableCell> cells;
    float height = 1;
    for (size_t r = bands.front().first; r < bands.back().last; ++r) {
        cells.insert(cells.end(), rows[r].begin(), rows[r].end());
        height = std::max(height, rows[r].front().bbox.height());
    }
    const float tolerance = 0.2f * height;
    // Columns as close as words are not cut here: blocks stand apart by a gutter.
    const Table placed = placedTable(rowsOf(std::move(cells)));
    const size_t columns = placed.columns.size();
    if (columns < 2)
        return {};
    Table grid;
    grid.columns = placed.columns;
    std::vector<std::vector<Rect>> columnBoxes(columns);
    std::map<int, int> columnOfBlock; // the column of each text block of the page
    bool sharedBlock = false;         // a text block holds lines of two columns
    std::vector<int> firstBlock(columns, 1 << 30), lastBlock(columns, -1); // in the PDF's order
    std::vector<float> pitches; // between the lines of each block
    float widestPitch = 0;
    size_t blocks = 0, multiline = 0;
    size_t r = 0;
    for (const Band &band : bands) {
        const float lowest = rows[band.last - 1].front().baseline + 0.5f * height;
        const size_t first = r;
        struct Lines {
            std::vector<const TableCell *> pieces;
            size_t firstRow = 0, lastRow = 0;
        };
        std::vector<Lines> lines(columns);
        for (; r < placed.rows.size() && placed.rows[r].front().baseline <= lowest; ++r)
            for (const TableCell &c : placed.rows[r]) {
                if (c.lastColumn != c.column)
                    return {};
                if (c.block >= 0 &&
                    columnOfBlock.try_emplace(c.block, c.column).first->second != c.column)
                    sharedBlock = true;
                firstBlock[size_t(c.column)] = std::min(firstBlock[size_t(c.column)], c.block);
                lastBlock[size_t(c.column)] = std::max(lastBlock[size_t(c.column)], c.block);
                Lines &l = lines[size_t(c.column)];
                if (l.pieces.empty())
                    l.firstRow = r;
                l.lastRow = r;
                l.pieces.push_back(&c);
            }
        std::vector<TableCell> &row = grid.rows.emplace_back();
        for (size_t k = 0; k < columns; ++k) {
            const Lines &l = lines[k];
            if (l.pieces.empty())
                continue;
            std::vector<Rect> boxes;
            int numbers = 0;
            TableCell block = *l.pieces.front();
            block.gaps.clear();
            const TableCell *longest = l.pieces.front(); // whose style the block takes
            for (size_t i = 0; i < l.pieces.size(); ++i) {
                const TableCell *p = l.pieces[i];
                boxes.push_back(p->bbox);
                numbers += looksNumeric(p->text) ? 1 : 0;
                if (i == 0)
                    continue;
                pitches.push_back(p->baseline - l.pieces[i - 1]->baseline);
                widestPitch = std::max(widestPitch, pitches.back());
                block.text += '\n' + p->text;
                block.bbox.unite(p->bbox);
                block.bold = block.bold && p->bold;
                if (p->text.size() > longest->text.size())
                    longest = p;
            }
            block.style = longest->style;
            block.style.bold = block.style.bold && block.bold;
            // At the top, the bottom or the middle of its row of blocks.
            auto baseline = [&](size_t row) { return placed.rows[row].front().baseline; };
            const float top = baseline(l.firstRow) - baseline(first);
            const float bottom = baseline(r - 1) - baseline(l.lastRow);
            const float level = 0.4f * height;
            if (numbers >= 2 || !lineUp(boxes, tolerance) ||
                (top > level && bottom > level && std::fabs(top - bottom) > 2 * level))
                return {};
            columnBoxes[k].push_back(block.bbox);
            ++blocks;
            multiline += l.pieces.size() >= 2 ? 1 : 0;
            row.push_back(std::move(block));
        }
    }
    if (4 * multiline < 3 * blocks)
        return {};
    // A block's lines follow one another at one pitch: a gap inside one is two blocks of a
    // column of text (an index's letters) beside the other column's.
    if (widestPitch > 1.4f * median(std::move(pitches)))
        return {};
    // Drawn column by column, the blocks are columns of text read down, not a sheet of labels.
    bool byColumn = lastBlock.front() >= 0;
    for (size_t k = 1; k < columns; ++k)
        byColumn = byColumn && lastBlock[k - 1] < firstBlock[k];
    if (byColumn)
        return {};
    if (!std::all_of(columnBoxes.begin(), columnBoxes.end(),
                     [&](const auto &boxes) { return lineUp(boxes, tolerance); }))
        return {};
    // Blocks stand apart by a gutter; the parts of the lines of a listing set in columns do not.
    std::vector<Rect> extents(columns);
    for (size_t k = 0; k < columns; ++k)
        for (const Rect &b : columnBoxes[k])
            extents[k].unite(b);
    for (size_t k = 1; k < columns; ++k)
        if (extents[k].x0 - extents[k - 1].x1 < 1.5f * height)
            return {};
    // A label and its field on one line are one text block of the page: blocks of lines that
    // share text blocks are a grid only at the even pitch of a sheet of labels drawn row by row.
    auto even = [&](auto at) {
        for (size_t k = 2; k < columns; ++k)
            if (std::fabs(at(extents[k]) - 2 * at(extents[k - 1]) + at(extents[k - 2])) > height)
                return false;
        return columns >= 3;
    };
    if (sharedBlock && !even([](const Rect &r) { return r.x0; }) &&
        !even([](const Rect &r) { return r.x1; }) &&
        !even([](const Rect &r) { return (r.x0 + r.x1) / 2; }))
        return {};
    return grid;
}

} // namespace

std::vector<Table> blockGrids(std::vector<TableCell> &cells)
{
    std::vector<Table> grids;
    const std::vector<std::vector<TableCell>> rows = rowsOf(cells);
    const std::vector<Band> bands = bandsOf(rows);
    std::vector<bool> taken(rows.size(), false); // rows of a grid
    for (size_t i = 0; i < bands.size();) {
        // Rows of blocks in a run, a clear gap (two of their line pitches) between each two.
        size_t j = i;
        while (j < bands.size() && blockRow(rows, bands[j]) &&
               (j == i || rows[bands[j].first].front().baseline -
                                  rows[bands[j - 1].last - 1].front().baseline >=
                              2 * std::max(bands[j].pitch, bands[j - 1].pitch)))
            ++j;
        if (j - i < 2) {
            i = std::max(j, i + 1);
            continue;
        }
        Table grid =
            gridOfBlocks(rows, std::vector<Band>(bands.begin() + long(i), bands.begin() + long(j)));
        if (!grid.rows.empty()) {
            std::fill(taken.begin() + long(bands[i].first), taken.begin() + long(bands[j - 1].last),
                      true);
            grids.push_back(std::move(grid));
        }
        i = j;
    }
    if (grids.empty())
        return grids;
    cells.clear();
    for (size_t r = 0; r < rows.size(); ++r)
        if (!taken[r])
            cells.insert(cells.end(), rows[r].begin(), rows[r].end());
    return grids;
}

} // namespace conv::doc
