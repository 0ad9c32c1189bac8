#!/usr/bin/env python3
"""Writes the table cases of the benchmark: for every case a source table (cases.json: the
expected grid, spans given by their anchor cell) and the document a real tool turns into PDF.
Usage: make_tables.py OUT_DIR
Writes OUT_DIR/cases.json and, per case, OUT_DIR/<case>.<html|fods|tex> with the tool to use."""
import html
import json
import os
import random
import sys

WORDS = ("alpha beta gamma delta river stone cloud north south harbour field market winter "
         "copper silver garden office station bridge valley forest").split()


def word(rng, n=1):
    return " ".join(rng.choice(WORDS).capitalize() if i == 0 else rng.choice(WORDS) for i in range(n))


def number(rng, thousands=True):
    v = rng.randint(0, 9_999_999) / rng.choice((1, 100))
    if isinstance(v, float) and v != int(v):
        return f"{v:,.2f}" if thousands else f"{v:.2f}"
    return f"{int(v):,}" if thousands else str(int(v))


def make_grid(rng, rows, cols, *, wrap=False, empty=False, span=False, numbers=True):
    """Rows of cells: each cell is [text, rowspan, colspan] or None (covered by a span)."""
    grid = []
    header = [[word(rng, 2), 1, 1] for _ in range(cols)]
    if span and cols >= 3:
        # A header row spanning the value columns in pairs above a row of sub-headers.
        top = [[word(rng, 1), 2, 1]]
        c = 1
        while c < cols:
            w = min(2, cols - c)
            top.append([word(rng, 2), 1, w])
            top.extend([None] * (w - 1))
            c += w
        grid.append(top)
        header[0] = None
    grid.append(header)
    for r in range(rows):
        row = [[word(rng, rng.randint(1, 2)), 1, 1]]
        for c in range(1, cols):
            if empty and rng.random() < 0.15:
                row.append(["", 1, 1])
            elif numbers and c >= cols // 2:
                row.append([number(rng), 1, 1])
            else:
                row.append([word(rng, rng.randint(1, 3)), 1, 1])
        if wrap and r % 3 == 1:
            row[1 if cols > 1 else 0][0] = word(rng, 9)
        grid.append(row)
    return grid


def is_number(text):
    return bool(text) and all(ch.isdigit() or ch in ",." for ch in text)


def html_table(grid, *, ruled, shaded=False, widths=None, zebra=False):
    border = "1px solid black" if ruled else "none"
    out = ["<table style='border-collapse:collapse'>" if ruled or shaded or zebra else "<table>"]
    for r, row in enumerate(grid):
        out.append("<tr>")
        for c, cell in enumerate(row):
            if cell is None:
                continue
            text, rs, cs = cell
            style = f"border:{border};padding:3px 6px"
            if shaded and r == 0:
                style += ";background:#d0d8e8"
            if zebra:
                style += ";background:#e8e8e8" if r % 2 else ""
                style += ";text-align:right" if is_number(text) else ""
            if widths:
                style += f";width:{widths[c]}"
            attrs = (f" rowspan={rs}" if rs > 1 else "") + (f" colspan={cs}" if cs > 1 else "")
            out.append(f"<td{attrs} style='{style}'>{html.escape(text)}</td>")
        out.append("</tr>")
    out.append("</table>")
    return "\n".join(out)


def html_document(grid, *, ruled, shaded=False, prose=True, widths=None, writer=False, zebra=False, second=None):
    body = []
    if prose:
        body.append("<p>Quarterly figures of the stations follow in the table below, with the "
                    "counts of every field and market.</p>")
    if writer:
        # Writer reads the HTML border attribute for rules between cells.
        t = html_table(grid, ruled=ruled, shaded=shaded, widths=widths)
        t = t.replace("<table style='border-collapse:collapse'>",
                      "<table border=1 cellspacing=0 cellpadding=4>" if ruled else
                      "<table border=0 cellspacing=0 cellpadding=4>", 1).replace("<table>",
                      "<table border=0 cellspacing=0 cellpadding=4>", 1)
        body.append(t)
    else:
        body.append(html_table(grid, ruled=ruled, shaded=shaded, widths=widths, zebra=zebra))
    if second:
        # A second table with other columns, after a paragraph of its own.
        body.append("<p>The stations of the north follow with their own columns.</p>")
        body.append(html_table(second, ruled=True).replace(
            "<table style='border-collapse:collapse'>", "<table border=1 cellspacing=0 cellpadding=4>", 1))
    if prose:
        body.append("<p>The figures are rounded; the totals may differ from the sum of the rows.</p>")
    return ("<!DOCTYPE html><html><head><meta charset='utf-8'><style>body{font-family:"
            "'Liberation Sans';font-size:10pt}</style></head><body>" + "\n".join(body) + "</body></html>")


def fods(grid, *, ruled, floats=False):
    cols = max(len(r) for r in grid)
    border = "0.06pt solid #000000" if ruled else "none"
    rows = []
    for row in grid:
        cells = []
        for cell in row:
            if cell is None:
                cells.append("<table:covered-table-cell/>")
                continue
            text, rs, cs = cell
            attrs = (f' table:number-rows-spanned="{rs}"' if rs > 1 else "") + \
                    (f' table:number-columns-spanned="{cs}"' if cs > 1 else "")
            if floats and is_number(text):
                value = text.replace(",", "")
                cells.append(f'<table:table-cell table:style-name="ce2"{attrs} office:value-type="float" '
                             f'office:value="{value}"><text:p>{html.escape(text)}</text:p></table:table-cell>')
                continue
            cells.append(f'<table:table-cell table:style-name="ce1"{attrs} office:value-type="string">'
                         f"<text:p>{html.escape(text)}</text:p></table:table-cell>")
        rows.append("<table:table-row>" + "".join(cells) + "</table:table-row>")
    return f"""<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:automatic-styles>
 <style:style style:name="co1" style:family="table-column"><style:table-column-properties style:column-width="{min(1.3, 6.5 / cols):.2f}in"/></style:style>
 <number:number-style style:name="N4"><number:number number:decimal-places="2" number:min-integer-digits="1" number:grouping="true"/></number:number-style>
 <style:style style:name="ce1" style:family="table-cell"><style:table-cell-properties fo:border="{border}" fo:wrap-option="wrap"/></style:style>
 <style:style style:name="ce2" style:family="table-cell" style:data-style-name="N4"><style:table-cell-properties fo:border="{border}"/></style:style>
</office:automatic-styles>
<office:body><office:spreadsheet><table:table table:name="Sheet1">
<table:table-column table:style-name="co1" table:number-columns-repeated="{cols}"/>
{"".join(rows)}
</table:table></office:spreadsheet></office:body></office:document>
"""


def tex_escape(s):
    return s.replace("&", r"\&").replace("%", r"\%").replace("#", r"\#")


def latex(grid, *, ruled, booktabs=False, sideways=False, landscape=False, wrap=False):
    cols = max(len(r) for r in grid)
    if wrap:
        spec = "l" + "p{2.6cm}" + "r" * (cols - 2)
    else:
        spec = "l" * (cols // 2) + "r" * (cols - cols // 2)
    if ruled:
        spec = "|" + "|".join(spec.replace("p{2.6cm}", "P")) + "|"
        spec = spec.replace("P", "p{2.6cm}")
    lines = []
    rule = r"\hline" if ruled else ""
    if booktabs:
        lines.append(r"\toprule")
    elif ruled:
        lines.append(rule)
    for r, row in enumerate(grid):
        parts = []
        c = 0
        while c < len(row):
            cell = row[c]
            if cell is None:
                parts.append("")
                c += 1
                continue
            text, rs, cs = cell
            t = tex_escape(text)
            # A cell spanning rows is written in its first row (no multirow package needed).
            if cs > 1:
                al = "|c|" if ruled else "c"
                t = rf"\multicolumn{{{cs}}}{{{al}}}{{{t}}}"
            parts.append(t)
            c += cs
        lines.append(" & ".join(parts) + r" \\" + (" " + rule if ruled else ""))
        if booktabs and r == (1 if grid[0][0] and grid[0][0][1] > 1 else 0):
            lines.append(r"\midrule")
    if booktabs:
        lines.append(r"\bottomrule")
    table = "\\begin{tabular}{%s}\n%s\n\\end{tabular}" % (spec, "\n".join(lines))
    if cols >= 6:
        # Six columns of this content are wider than the text block at the normal size.
        table = "{\\small\\setlength{\\tabcolsep}{4pt}%s}" % table
    if sideways:
        table = "\\begin{sidewaystable}\\centering\n%s\n\\end{sidewaystable}" % table
    elif landscape:
        table = "\\begin{landscape}\n%s\n\\end{landscape}" % table
    return ("\\documentclass[10pt]{article}\n\\usepackage{booktabs,"
            "rotating,pdflscape,array}\n\\pagestyle{empty}\n\\begin{document}\n"
            "Quarterly figures of the stations follow in the table below.\n\n" + table +
            "\n\nThe figures are rounded.\n\\end{document}\n")


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    rng = random.Random(20261214)
    cases = []

    def add(name, tool, ext, grid, text, rotate=0):
        with open(os.path.join(out, f"{name}.{ext}"), "w", encoding="utf-8") as f:
            f.write(text)
        cases.append({"name": name, "tool": tool, "source": f"{name}.{ext}", "rotate": rotate,
                      "grid": grid})

    # Each kind twice, with other content and another number of columns, so that no figure
    # rests on one file.
    kinds = [
        ("writer-ruled", "writer", "html", dict(rows=8, cols=5), lambda g: html_document(g, ruled=True, writer=True), 0),
        ("writer-unruled", "writer", "html", dict(rows=8, cols=5), lambda g: html_document(g, ruled=False, writer=True), 0),
        ("writer-span", "writer", "html", dict(rows=6, cols=5, span=True), lambda g: html_document(g, ruled=True, writer=True), 0),
        ("writer-wrap-empty", "writer", "html", dict(rows=7, cols=4, wrap=True, empty=True),
         lambda g: html_document(g, ruled=True, writer=True), 0),
        ("writer-unruled-wrap", "writer", "html", dict(rows=9, cols=4, wrap=True),
         lambda g: html_document(g, ruled=False, writer=True), 0),
        ("writer-rotated", "writer", "html", dict(rows=10, cols=6), lambda g: html_document(g, ruled=True, writer=True), 90),
        ("calc-ruled", "calc", "fods", dict(rows=10, cols=5), lambda g: fods(g, ruled=True), 0),
        ("calc-unruled-empty", "calc", "fods", dict(rows=12, cols=5, empty=True), lambda g: fods(g, ruled=False), 0),
        ("calc-span", "calc", "fods", dict(rows=6, cols=5, span=True), lambda g: fods(g, ruled=True), 0),
        ("calc-wrap", "calc", "fods", dict(rows=8, cols=4, wrap=True), lambda g: fods(g, ruled=True), 0),
        ("calc-rotated", "calc", "fods", dict(rows=10, cols=5), lambda g: fods(g, ruled=False), 270),
        ("latex-ruled", "latex", "tex", dict(rows=10, cols=5), lambda g: latex(g, ruled=True), 0),
        ("latex-plain", "latex", "tex", dict(rows=10, cols=5), lambda g: latex(g, ruled=False), 0),
        ("latex-booktabs-span", "latex", "tex", dict(rows=8, cols=5, span=True),
         lambda g: latex(g, ruled=False, booktabs=True), 0),
        ("latex-ruled-wrap", "latex", "tex", dict(rows=7, cols=4, wrap=True, empty=True),
         lambda g: latex(g, ruled=True, wrap=True), 0),
        ("latex-sideways", "latex", "tex", dict(rows=12, cols=6), lambda g: latex(g, ruled=False, booktabs=True, sideways=True), 0),
        ("chromium-ruled-shaded", "chromium", "html", dict(rows=8, cols=5, span=True),
         lambda g: html_document(g, ruled=True, shaded=True), 0),
        ("chromium-unruled", "chromium", "html", dict(rows=9, cols=5, empty=True), lambda g: html_document(g, ruled=False), 0),
        ("chromium-wrap", "chromium", "html", dict(rows=7, cols=4, wrap=True),
         lambda g: html_document(g, ruled=True, widths=["20%", "40%", "20%", "20%"]), 0),
        ("chromium-zebra", "chromium", "html", dict(rows=10, cols=5), lambda g: html_document(g, ruled=False, zebra=True), 0),
        ("calc-numbers", "calc", "fods", dict(rows=10, cols=5), lambda g: fods(g, ruled=True, floats=True), 0),
        ("calc-numbers-unruled", "calc", "fods", dict(rows=10, cols=5, empty=True),
         lambda g: fods(g, ruled=False, floats=True), 0),
        ("writer-two-tables", "writer", "two", dict(rows=5, cols=5), None, 0),
    ]
    for k in (1, 2):
        for name, tool, ext, shape, write, rotate in kinds:
            shape = dict(shape)
            if k == 2 and "wrap" not in shape:
                shape["cols"] += 1
                shape["rows"] += 3
            g = make_grid(rng, shape.pop("rows"), shape.pop("cols"), **shape)
            if ext == "two":
                # Two ruled tables on one page, the second with one column fewer: the expected
                # grid is the first table's rows and then the second's.
                second = make_grid(rng, 4, len(g[0]) - 1)
                add(f"{name}-{k}", tool, "html", g + second,
                    html_document(g, ruled=True, writer=True, second=second), rotate)
                continue
            add(f"{name}-{k}", tool, ext, g, write(g), rotate)

    # The speed document: one long ruled table over about a hundred pages.
    big = make_grid(rng, 4700, 6)
    with open(os.path.join(out, "long.html"), "w", encoding="utf-8") as f:
        f.write(html_document(big, ruled=True, writer=True))
    with open(os.path.join(out, "cases.json"), "w", encoding="utf-8") as f:
        json.dump(cases, f, indent=1)


if __name__ == "__main__":
    main()
