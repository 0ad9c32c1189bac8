#include "GridBuilder.h"

#include "CellSplitter.h"
#include "TableSettings.h"
#include "read/TextJoin.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace conv::doc {

bool inside(const Rect &area, const Rect &box)
{
    const float x = (box.x0 + box.x1) / 2, y = (box.y0 + box.y1) / 2;
    return x >= area.x0 - 1 && x <= area.x1 + 1 && y >= area.y0 - 1 && y <= area.y1 + 1;
}

std::vector<TableCell> pageCells(const Page &page, const std::vector<Lattice> &lattices)
{
    std::vector<TableCell> cells;
    std::vector<float> cuts;
    for (size_t b = 0; b < page.blocks.size(); ++b) {
        const Block &block = page.blocks[b];
        if (block.kind != Block::Text)
            continue;
        for (const Line &line : block.text.lines) {
            cuts.clear();
            const float y = (line.bbox.y0 + line.bbox.y1) / 2;
            // Only rules drawn beside the line cut it: a cell spanning columns stays whole.
            for (const Lattice &l : lattices) {
                if (y < l.bbox.y0 || y > l.bbox.y1)
                    continue;
                const auto row = std::upper_bound(l.ys.begin(), l.ys.end(), y) - l.ys.begin() - 1;
                if (row < 0 || size_t(row) + 1 >= l.ys.size())
                    continue;
                for (size_t i = 1; i + 1 < l.xs.size(); ++i)
                    if (l.vertical[i][size_t(row)])
                        cuts.push_back(l.xs[i]);
            }
            const size_t first = cells.size();
            appendCells(line, cuts, cells);
            for (size_t i = first; i < cells.size(); ++i)
                cells[i].block = int(b);
        }
    }
    return cells;
}

namespace {

int slot(const std::vector<float> &edges, float v)
{
    auto it = std::upper_bound(edges.begin(), edges.end(), v);
    return int(it - edges.begin()) - 1;
}

bool numeric(char c) { return (c >= '0' && c <= '9') || c == ',' || c == '.'; }

bool splitNumber(const std::string &text, const std::string &next)
{
    if (text.empty() || next.empty() || !numeric(text.back()) || !(next[0] >= '0' && next[0] <= '9'))
        return false;
    const size_t start = text.find_last_of(' ') + 1; // 0 when there is no blank
    return std::all_of(text.begin() + long(start), text.end(), numeric)
           && std::all_of(next.begin(), next.end(), [](char c) { return numeric(c) || c == '%'; });
}

// Where rows of a lattice are parted: by its horizontal rules, and inside a column that has
// none between two rows (a form's column of line numbers, a column ruled only at its ends)
// where the text of both rows stands apart as rows do, further than the lines of a wrapped
// cell, and no text runs across the boundary. across[k][c]: rows k - 1 and k parted in column c.
std::vector<std::vector<bool>> rowsOfText(const Lattice &l, const std::vector<std::pair<const TableCell *, int>> &placed)
{
    std::vector<std::vector<bool>> across = l.horizontal;
    const int cols = int(l.xs.size()) - 1;
    for (size_t k = 1; k + 1 < l.ys.size(); ++k)
        for (int c = 0; c < cols; ++c) {
            if (across[k][size_t(c)])
                continue;
            const TableCell *above = nullptr, *below = nullptr;
            bool crossed = false;
            for (const auto &[p, at] : placed) {
                if (at % cols != c)
                    continue;
                crossed = crossed || (p->bbox.y0 < l.ys[k] - 1 && p->bbox.y1 > l.ys[k] + 1);
                if (at / cols == int(k) - 1 && (!above || p->baseline > above->baseline))
                    above = p;
                if (at / cols == int(k) && (!below || p->baseline < below->baseline))
                    below = p;
            }
            if (above && below && !crossed
                && below->baseline - above->baseline > 1.5f * std::max(above->bbox.height(), below->bbox.height()))
                across[k][size_t(c)] = true;
        }
    return across;
}

// Whether `next` went onto a line of its own because it did not fit beside `piece` in the cell:
// the piece fills most of the cell's width, and the room left beside it (less the cell's
// padding) is narrower than `next`. Line numbers down a narrow column are no wrapped number.
bool wrapped(const TableCell &piece, const TableCell &next, const Rect &cell)
{
    return piece.bbox.width() >= 0.5f * cell.width()
           && cell.x1 - piece.bbox.x1 < next.bbox.width() + 0.8f * piece.bbox.height();
}

// The text of a grid cell from its pieces: pieces of one line in order, lines top to bottom,
// joined as a reader would (a hyphen splitting a word at a line end is removed; a number that
// did not fit the cell's width goes on without a blank).
void assemble(GridCell &cell, std::vector<const TableCell *> &pieces)
{
    std::stable_sort(pieces.begin(), pieces.end(), [](const TableCell *a, const TableCell *b) {
        if (std::fabs(a->baseline - b->baseline) > 0.4f * std::max(1.0f, a->bbox.height()))
            return a->baseline < b->baseline;
        return a->bbox.x0 < b->bbox.x0;
    });
    size_t bold = 0, total = 0;
    const TableCell *prev = nullptr;
    std::vector<std::pair<const TextStyle *, size_t>> styles;
    for (const TableCell *p : pieces) {
        if (prev) {
            const bool sameLine = std::fabs(p->baseline - prev->baseline) <= 0.4f * std::max(1.0f, prev->bbox.height());
            if (sameLine) {
                cell.text += ' ';
            } else if (splitNumber(cell.text, p->text) && wrapped(*prev, *p, cell.bbox)) {
                // A number wrapped in a narrow column goes on without a blank.
            } else {
                Join j = joinLines(cell.text, p->text);
                cell.text.resize(cell.text.size() - j.dropTail);
                if (j.addSpace)
                    cell.text += ' ';
            }
        }
        cell.text += p->text;
        const size_t n = p->text.size();
        total += n;
        bold += p->bold ? n : 0;
        styles.push_back({&p->style, n});
        prev = p;
    }
    cell.bold = total > 0 && bold * 2 > total;
    size_t best = 0;
    for (const auto &[style, n] : styles)
        if (n > best) {
            best = n;
            cell.style = *style;
        }
}

} // namespace

GridTable latticeTable(const Lattice &l, const std::vector<TableCell> &cells, const std::vector<Shape> &fills)
{
    GridTable t;
    t.ruled = true;
    t.bbox = l.bbox;
    t.columnEdges = l.xs;
    t.rowEdges = l.ys;
    const int rows = t.rows(), cols = t.columns();

    // The grid position of each piece of text inside.
    std::vector<std::pair<const TableCell *, int>> placed; // piece, position (row * cols + column)
    for (const TableCell &p : cells) {
        if (!inside(l.bbox, p.bbox))
            continue;
        const int c = std::clamp(slot(l.xs, (p.bbox.x0 + p.bbox.x1) / 2), 0, cols - 1);
        const int r = std::clamp(slot(l.ys, (p.bbox.y0 + p.bbox.y1) / 2), 0, rows - 1);
        placed.push_back({&p, r * cols + c});
    }
    const std::vector<std::vector<bool>> across = rowsOfText(l, placed);

    // Grid positions that no rule separates are one cell.
    std::vector<int> group(size_t(rows * cols));
    std::iota(group.begin(), group.end(), 0);
    auto find = [&](int i) {
        while (group[size_t(i)] != i)
            i = group[size_t(i)] = group[size_t(group[size_t(i)])];
        return i;
    };
    auto join = [&](int a, int b) { group[size_t(find(a))] = find(b); };
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            if (c + 1 < cols && !l.vertical[size_t(c + 1)][size_t(r)])
                join(r * cols + c, r * cols + c + 1);
            if (r + 1 < rows && !across[size_t(r + 1)][size_t(c)])
                join(r * cols + c, (r + 1) * cols + c);
        }
    // Each group becomes the rectangle around it; a position already taken stays out.
    std::vector<std::pair<int, int>> last(size_t(rows * cols), {0, 0}); // of each group: row, column
    for (int i = 0; i < rows * cols; ++i) {
        auto &l2 = last[size_t(find(i))];
        l2 = {std::max(l2.first, i / cols), std::max(l2.second, i % cols)};
    }
    std::vector<int> owner(size_t(rows * cols), -1);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const int g = find(r * cols + c);
            if (owner[size_t(r * cols + c)] >= 0)
                continue;
            int r1 = std::max(r, last[size_t(g)].first), c1 = std::max(c, last[size_t(g)].second);
            // A group that is no rectangle, or runs into a taken position, is split.
            bool free = true;
            for (int rr = r; rr <= r1; ++rr)
                for (int cc = c; cc <= c1; ++cc)
                    free = free && owner[size_t(rr * cols + cc)] < 0;
            if (!free) {
                r1 = r;
                c1 = c;
            }
            for (int rr = r; rr <= r1; ++rr)
                for (int cc = c; cc <= c1; ++cc)
                    owner[size_t(rr * cols + cc)] = int(t.cells.size());
            GridCell cell;
            cell.row = r;
            cell.column = c;
            cell.rowSpan = r1 - r + 1;
            cell.columnSpan = c1 - c + 1;
            cell.bbox = {l.xs[size_t(c)], l.ys[size_t(r)], l.xs[size_t(c1 + 1)], l.ys[size_t(r1 + 1)]};
            cell.top = l.horizontal[size_t(r)][size_t(c)];
            cell.bottom = l.horizontal[size_t(r1 + 1)][size_t(c)];
            cell.left = l.vertical[size_t(c)][size_t(r)];
            cell.right = l.vertical[size_t(c1 + 1)][size_t(r)];
            t.cells.push_back(std::move(cell));
        }

    std::vector<std::vector<const TableCell *>> pieces(t.cells.size());
    for (const auto &[p, at] : placed)
        pieces[size_t(owner[size_t(at)])].push_back(p);
    int filled = 0;
    for (size_t i = 0; i < t.cells.size(); ++i) {
        assemble(t.cells[i], pieces[i]);
        filled += pieces[i].empty() ? 0 : 1;
    }
    if (filled < 2)
        return {};
    for (GridCell &cell : t.cells)
        for (const Shape &f : fills)
            if (inside(f.box, cell.bbox) && f.box.width() <= t.bbox.width() + 4 && f.box.height() <= t.bbox.height() + 4)
                cell.fill = f.color; // the last one drawn shows
    return t;
}

namespace {

// Whether the columns are a table's: two rows or more hold the most cells (the rows the columns
// come from), fewer pieces than rows had to be joined because they fell into one column, and
// the cells of each column line up down the rows (two of them share a left edge, a right edge
// or a centre). Justified prose cut at its stretched blanks has columns only by chance, from
// one row or with its words joined back in every row.
bool columnsLineUp(const Table &t)
{
    size_t joined = size_t(t.joined);
    for (const auto &row : t.rows)
        for (const TableCell &c : row)
            joined += size_t(c.joined);
    if (joined >= t.rows.size())
        return false;
    size_t most = 0;
    for (const auto &row : t.rows)
        most = std::max(most, row.size());
    const size_t full = std::max<size_t>(2, (most * 3 + 3) / 4);
    if (std::count_if(t.rows.begin(), t.rows.end(), [&](const auto &row) { return row.size() >= full; }) < 2)
        return false;
    for (size_t i = 0; i < t.columns.size(); ++i) {
        std::vector<Rect> boxes;
        for (const auto &row : t.rows)
            for (const TableCell &c : row)
                if (size_t(c.column) == i && c.lastColumn == c.column)
                    boxes.push_back(c.bbox);
        if (boxes.size() < 2)
            continue;
        bool lined = false;
        for (size_t a = 0; a < boxes.size() && !lined; ++a)
            for (size_t b = a + 1; b < boxes.size() && !lined; ++b) {
                const float tol = 0.2f * std::max(1.0f, std::min(boxes[a].height(), boxes[b].height()));
                lined = std::fabs(boxes[a].x0 - boxes[b].x0) <= tol || std::fabs(boxes[a].x1 - boxes[b].x1) <= tol
                        || std::fabs(boxes[a].x0 + boxes[a].x1 - boxes[b].x0 - boxes[b].x1) <= 2 * tol;
            }
        if (!lined)
            return false;
    }
    return true;
}

// Two rows under one another with a cell in every column, and three columns at least or a bold
// first row over a plain second one.
bool headedPair(const GridTable &t)
{
    if (t.rows() != 2)
        return false;
    int filled[2] = {0, 0}, bold[2] = {0, 0};
    for (const GridCell &c : t.cells)
        if (!c.text.empty() && c.row < 2) {
            ++filled[c.row];
            bold[c.row] += c.bold || c.style.bold;
        }
    if (filled[0] != t.columns() || filled[1] != t.columns())
        return false;
    return t.columns() >= 3 || (bold[0] == filled[0] && bold[1] == 0);
}

} // namespace

namespace {

// The grid of an unruled table: column edges halfway between its columns, a row edge at the
// top of each row's text.
GridTable gridOf(const Table &t)
{
    GridTable g;
    for (size_t i = 0; i < t.columns.size(); ++i)
        g.columnEdges.push_back(i == 0 ? t.columns[0].x0
                                       : (t.columns[i - 1].x1 + t.columns[i].x0) / 2);
    g.columnEdges.push_back(t.columns.back().x1);
    for (size_t r = 0; r < t.rows.size(); ++r) {
        Rect rowBox;
        for (const TableCell &c : t.rows[r])
            rowBox.unite(c.bbox);
        g.rowEdges.push_back(r == 0 ? rowBox.y0 : std::max(g.rowEdges.back(), rowBox.y0));
        g.bbox.unite(rowBox);
        for (const TableCell &c : t.rows[r]) {
            GridCell cell;
            cell.row = int(r);
            cell.column = c.column;
            cell.columnSpan = c.lastColumn - c.column + 1;
            cell.text = c.text;
            cell.bold = c.bold;
            cell.style = c.style;
            cell.bbox = c.bbox;
            g.cells.push_back(std::move(cell));
        }
    }
    g.rowEdges.push_back(g.bbox.y1);
    return g;
}

} // namespace

std::vector<GridTable> streamTables(std::vector<TableCell> rest, int minRows)
{
    std::vector<GridTable> out;
    for (const Table &grid : blockGrids(rest)) {
        out.push_back(gridOf(grid));
        out.back().blocks = true;
    }
    Table all = buildTable(std::move(rest));
    size_t start = 0;
    auto flush = [&](size_t end) {
        if (end - start < size_t(minRows))
            return;
        std::vector<TableCell> region;
        for (size_t r = start; r < end; ++r)
            for (const TableCell &c : all.rows[r])
                region.push_back(c);
        Table t = buildTable(std::move(region));
        if (t.columns.size() < 2 || !columnsLineUp(t))
            return;
        out.push_back(gridOf(t));
    };
    for (size_t r = 0; r < all.rows.size(); ++r)
        if (all.rows[r].size() < 2) {
            flush(r);
            start = r + 1;
        }
    flush(all.rows.size());
    return out;
}

void drawnAround(GridTable &t, const std::vector<Shape> &rules, const std::vector<Shape> &fills)
{
    const int rows = t.rows();
    if (rows < 1)
        return;
    // The text's extent of each row.
    std::vector<Rect> text(static_cast<size_t>(rows));
    for (const GridCell &c : t.cells)
        text[size_t(c.row)].unite(c.bbox);
    for (const Shape &rule : rules) {
        const Rect &b = rule.box;
        if (!rule.horizontal() || std::min(b.x1, t.bbox.x1) - std::max(b.x0, t.bbox.x0) < 0.6f * t.bbox.width())
            continue;
        const float y = (b.y0 + b.y1) / 2;
        // Between the text of row r - 1 and row r (r = 0: above the table, r = rows: below).
        for (int r = 0; r <= rows; ++r) {
            const float above = r > 0 ? text[size_t(r - 1)].y1 : text[0].y0 - 1.5f * text[0].height();
            const float below = r < rows ? text[size_t(r)].y0
                                         : text[size_t(rows - 1)].y1 + 1.5f * text[size_t(rows - 1)].height();
            if (y < above || y > below)
                continue;
            for (GridCell &c : t.cells) {
                c.top = c.top || c.row == r;
                c.bottom = c.bottom || c.row + c.rowSpan == r;
            }
            break;
        }
    }
    for (GridCell &cell : t.cells)
        for (const Shape &f : fills)
            if (inside(f.box, cell.bbox) && f.box.width() <= t.bbox.width() + 20)
                cell.fill = f.color;
}

std::vector<GridTable> findTables(const Page &page, int minStreamRows)
{
    const std::vector<Lattice> lattices = findLattices(page.rules);
    std::vector<TableCell> cells = pageCells(page, lattices);
    std::vector<GridTable> tables;
    for (const Lattice &l : lattices) {
        GridTable t = latticeTable(l, cells, page.fills);
        if (!t.cells.empty())
            tables.push_back(std::move(t));
    }
    if (minStreamRows > 0) {
        std::vector<TableCell> rest;
        for (TableCell &c : cells)
            if (std::none_of(tables.begin(), tables.end(), [&](const GridTable &t) { return inside(t.bbox, c.bbox); }))
                rest.push_back(std::move(c));
        for (GridTable &t : streamTables(std::move(rest), minStreamRows)) {
            drawnAround(t, page.rules, page.fills);
            tables.push_back(std::move(t));
        }
    }
    std::sort(tables.begin(), tables.end(), [](const GridTable &a, const GridTable &b) { return a.bbox.y0 < b.bbox.y0; });
    return tables;
}

std::vector<GridTable> splitAtGutter(GridTable table, float x0, float x1)
{
    // The first column right of the gutter.
    int split = -1;
    for (int c = 1; c < table.columns(); ++c)
        if (table.columnEdges[size_t(c)] >= x0 - 1 && table.columnEdges[size_t(c)] <= x1 + 1) {
            split = c;
            break;
        }
    const bool across = std::any_of(table.cells.begin(), table.cells.end(), [&](const GridCell &c) {
        return c.column < split && c.column + c.columnSpan > split;
    });
    if (table.ruled || split < 2 || table.columns() - split < 2 || across)
        return {std::move(table)};
    std::vector<GridTable> sides;
    for (bool right : {false, true}) {
        GridTable side;
        const int first = right ? split : 0, last = right ? table.columns() : split;
        side.columnEdges.assign(table.columnEdges.begin() + first, table.columnEdges.begin() + last + 1);
        std::vector<GridCell> cells;
        for (const GridCell &c : table.cells)
            if (c.column >= first && c.column < last)
                cells.push_back(c);
        // Rows without a cell on this side are left out; the rest keep their edges.
        int row = -1, kept = -1;
        for (GridCell &c : cells) {
            if (c.row != row) {
                row = c.row;
                ++kept;
                side.rowEdges.push_back(table.rowEdges[size_t(row)]);
            }
            c.row = kept;
            c.column -= first;
            side.bbox.unite(c.bbox);
        }
        if (cells.empty())
            continue;
        side.rowEdges.push_back(std::max(side.rowEdges.back(), side.bbox.y1));
        side.cells = std::move(cells);
        sides.push_back(std::move(side));
    }
    return sides;
}

std::vector<GridTable> flowTables(const Page &page)
{
    std::vector<GridTable> tables = findTables(page, Tables.flowMinRows);
    std::erase_if(tables, [](const GridTable &t) {
        if (t.ruled)
            return false;
        // Two rows are a table only when they look it: a full header and body row of three
        // columns or more, or a bold header over its row.
        if (t.rows() < 3 && !t.blocks && !headedPair(t))
            return true;
        // A cell of blocks is as long as its longest line.
        std::vector<size_t> lengths;
        for (const GridCell &c : t.cells) {
            size_t longest = 0;
            for (size_t from = 0; from <= c.text.size();) {
                const size_t to = std::min(c.text.find('\n', from), c.text.size());
                longest = std::max(
                    longest, decodeUtf8(std::string_view(c.text).substr(from, to - from)).size());
                from = to + 1;
            }
            lengths.push_back(longest);
        }
        std::nth_element(lengths.begin(), lengths.begin() + long(lengths.size() / 2), lengths.end());
        return lengths.empty() || lengths[lengths.size() / 2] > Tables.flowMaxMedianCell;
    });
    return tables;
}

} // namespace conv::doc
