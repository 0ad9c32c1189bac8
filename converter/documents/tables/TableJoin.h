#pragma once
#include "GridTable.h"

// A table that a page break cut in two: the part on the next page goes on with the same
// columns and repeats the header row(s) at its top.
namespace conv::doc {

// How many rows at the top of `next` repeat the top rows of `table` when `next` continues it
// (the same columns, within a few points); 0 when it does not. A continuation without a
// repeated header cannot be told from a new table of the same shape, and is left apart.
int repeatedHeaderRows(const GridTable &table, const GridTable &next);

// `next`'s rows after its first `skip`, added below `table`'s; the first `skip` rows of
// `table` become its header rows.
void appendContinuation(GridTable &table, const GridTable &next, int skip);

} // namespace conv::doc
