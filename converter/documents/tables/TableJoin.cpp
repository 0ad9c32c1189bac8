/*
 * Decides whether one grid continues another by comparing column edges and then the texts of the
 * top rows, and appends the second grid to the first. The count from repeatedHeaderRows serves as
 * the `skip` of appendContinuation, which leaves those repeated rows out.
 */
#include "TableJoin.h"

#include <algorithm>
#include <cmath>

namespace conv::doc {

namespace {

// The texts of a row by column, empty where no cell starts.
std::vector<std::string> rowTexts(const GridTable &t, int row)
{
    std::vector<std::string> out;
    for (const GridSlot &s : gridRowSlots(t, row))
        out.push_back(s.cell && !s.continued ? s.cell->text : std::string());
    return out;
}

bool sameColumns(const GridTable &a, const GridTable &b)
{
    if (a.columns() < 2 || a.columns() != b.columns())
        return false;
    // Two percent of the table's width, at least 3 points: a table 500 points wide allows 10.
    const float tolerance = std::max(3.0f, 0.02f * (a.columnEdges.back() - a.columnEdges.front()));
    for (size_t i = 0; i < a.columnEdges.size(); ++i)
        if (std::fabs(a.columnEdges[i] - b.columnEdges[i]) > tolerance)
            return false;
    return true;
}

} // namespace

int repeatedHeaderRows(const GridTable &table, const GridTable &next)
{
    if (!sameColumns(table, next))
        return 0;
    // A header is a row or two; the body must follow it on both sides.
    const int most = std::min({2, table.rows() - 1, next.rows() - 1});
    int k = 0;
    while (k < most) {
        const std::vector<std::string> a = rowTexts(table, k);
        // A row without text proves nothing, so it ends the header even when both tables have it.
        if (std::all_of(a.begin(), a.end(), [](const std::string &s) { return s.empty(); }) || a != rowTexts(next, k))
            break;
        ++k;
    }
    return k;
}

void appendContinuation(GridTable &table, const GridTable &next, int skip)
{
    // Taken before rowEdges grows, since rows() counts from it: with 10 rows and a skip of 1, row
    // 1 of `next` becomes row 10.
    const int offset = table.rows() - skip;
    const float shift = table.rowEdges.back() - next.rowEdges[size_t(skip)];
    for (size_t i = size_t(skip) + 1; i < next.rowEdges.size(); ++i)
        table.rowEdges.push_back(next.rowEdges[i] + shift);
    for (const GridCell &c : next.cells) {
        if (c.row < skip)
            continue;
        GridCell moved = c;
        moved.row += offset;
        table.cells.push_back(std::move(moved));
    }
    table.headerRows = std::max(table.headerRows, skip);
}

} // namespace conv::doc
