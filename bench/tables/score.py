#!/usr/bin/env python3
"""Scores the .xls files of the converter against the source tables of make_tables.py.
Cell recall: the share of expected non-empty cells that come out as a cell of their own (same
text, blanks folded; numbers by value). Alignment: of the pairs of found cells that share a row
(a column) in the source, the share that share a row (a column) in the sheet; a cell spanning
columns counts for its first column.
Usage: score.py DIR [EXTENSION]   (DIR holds cases.json and <case>.xls, or <case>.xlsx with
EXTENSION xlsx, read by openpyxl)"""
import json
import os
import re
import statistics
import sys

import xlrd


def norm(s):
    return re.sub(r"\s+", " ", s).strip()


def as_number(s):
    t = s.replace(",", "")
    try:
        return float(t)
    except ValueError:
        return None


def xlsx_cells(path):
    import openpyxl
    out = []
    for si, sh in enumerate(openpyxl.load_workbook(path, read_only=True).worksheets):
        for r, row in enumerate(sh.iter_rows(values_only=True)):
            for c, value in enumerate(row):
                if isinstance(value, (int, float)) and not isinstance(value, bool):
                    out.append((None, float(value), si, r, c))
                elif isinstance(value, str) and norm(value):
                    out.append((norm(value), as_number(norm(value)), si, r, c))
    return out


def sheet_cells(path):
    """(text, number, sheet, row, column) of every non-empty cell, in reading order."""
    if path.endswith(".xlsx"):
        return xlsx_cells(path)
    book = xlrd.open_workbook(path)
    out = []
    for si in range(book.nsheets):
        sh = book.sheet_by_index(si)
        for r in range(sh.nrows):
            for c in range(sh.ncols):
                cell = sh.cell(r, c)
                if cell.ctype == xlrd.XL_CELL_NUMBER:
                    out.append((None, cell.value, si, r, c))
                elif cell.ctype == xlrd.XL_CELL_TEXT and norm(cell.value):
                    out.append((norm(cell.value), as_number(norm(cell.value)), si, r, c))
    return out


def score(case, xls):
    expected = []
    for r, row in enumerate(case["grid"]):
        for c, cell in enumerate(row):
            if cell and norm(cell[0]):
                expected.append((norm(cell[0]), r, c))
    got = sheet_cells(xls) if os.path.exists(xls) else []
    used = set()
    found = {}
    for i, (text, r, c) in enumerate(expected):
        num = as_number(text) if re.fullmatch(r"[\d,]+(\.\d+)?", text) else None
        for j, (gt, gn, si, gr, gc) in enumerate(got):
            if j in used:
                continue
            if (gt is not None and gt == text) or (num is not None and gn is not None and abs(gn - num) < 1e-6):
                used.add(j)
                found[i] = (si, gr, gc)
                break
    pairs_row = ok_row = pairs_col = ok_col = 0
    keys = sorted(found)
    for a in range(len(keys)):
        for b in range(a + 1, len(keys)):
            ea, eb = expected[keys[a]], expected[keys[b]]
            ga, gb = found[keys[a]], found[keys[b]]
            if ea[1] == eb[1]:
                pairs_row += 1
                ok_row += ga[0] == gb[0] and ga[1] == gb[1]
            if ea[2] == eb[2]:
                pairs_col += 1
                ok_col += ga[0] == gb[0] and ga[2] == gb[2]
    recall = len(found) / len(expected) if expected else 1.0
    return (recall, (ok_row / pairs_row if pairs_row else 1.0), (ok_col / pairs_col if pairs_col else 1.0),
            len(found), len(expected))


def main():
    d = sys.argv[1]
    extension = sys.argv[2] if len(sys.argv) > 2 else "xls"
    cases = json.load(open(os.path.join(d, "cases.json")))
    rows = []
    print("%-24s %7s %7s %7s" % ("case", "recall", "rows", "columns"))
    for case in cases:
        rec, ar, ac, n_found, n_expected = score(case, os.path.join(d, case["name"] + "." + extension))
        rows.append((rec, ar, ac, n_found, n_expected))
        print("%-24s %7.2f %7.2f %7.2f" % (case["name"], rec, ar, ac))
    med = [statistics.median(x[i] for x in rows) for i in range(3)]
    mean = [statistics.mean(x[i] for x in rows) for i in range(3)]
    print("%-24s %7.2f %7.2f %7.2f" % ("median", *med))
    print("%-24s %7.2f %7.2f %7.2f" % ("mean", *mean))
    # Every cell counts once: a large table read badly weighs more than a small one read well.
    found, expected = sum(x[3] for x in rows), sum(x[4] for x in rows)
    print("cell-weighted recall: %.2f (%d of %d cells)" % (found / expected if expected else 1.0, found, expected))
    print("cases at recall 0: %d of %d" % (sum(1 for x in rows if x[0] == 0), len(rows)))


if __name__ == "__main__":
    main()
