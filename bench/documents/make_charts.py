#!/usr/bin/env python3
"""Writes a poster of vector charts: one large page holding a grid of charts, each with its
frame, grid lines, tick labels, bars, a line series of slanted segments and scatter markers
drawn as curves, every mark its own path. Usage: make_charts.py OUT.pdf [PATHS] [CHARTS]
(default 8000 paths in 12 charts; many charts make many small figures). Prints the number of
paths drawn."""
import math
import os
import random
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from pdf_objects import pdf_from_objects  # noqa: E402

W, H = 1684, 2384  # A1 in points


def circle(cx, cy, r):
    k = 0.5523 * r
    return ("%.2f %.2f m %.2f %.2f %.2f %.2f %.2f %.2f c %.2f %.2f %.2f %.2f %.2f %.2f c "
            "%.2f %.2f %.2f %.2f %.2f %.2f c %.2f %.2f %.2f %.2f %.2f %.2f c f\n" % (
                cx + r, cy, cx + r, cy + k, cx + k, cy + r, cx, cy + r,
                cx - k, cy + r, cx - r, cy + k, cx - r, cy, cx - r, cy - k, cx - k, cy - r, cx, cy - r,
                cx + k, cy - r, cx + r, cy - k, cx + r, cy))


def chart(out, x0, y0, w, h, marks, rng):
    """One chart in the box (x0, y0, w, h); `marks` paths of bars, segments and markers."""
    n = 0
    out.append("0 0 0 RG 0.8 w %.2f %.2f %.2f %.2f re S\n" % (x0, y0, w, h))
    n += 1
    out.append("0.8 0.8 0.8 RG 0.3 w\n")
    for i in range(1, 10):
        y = y0 + h * i / 10
        out.append("%.2f %.2f m %.2f %.2f l S\n" % (x0, y, x0 + w, y))
        out.append("BT /F1 7 Tf %.2f %.2f Td (%d) Tj ET\n" % (x0 - 14, y - 2, i * 10))
        n += 1
    bars = marks // 5
    segments = marks * 2 // 5
    dots = marks - bars - segments
    out.append("0.3 0.5 0.8 rg\n")
    for i in range(bars):
        bw = w / bars
        bh = rng.uniform(0.05, 0.45) * h
        out.append("%.2f %.2f %.2f %.2f re f\n" % (x0 + i * bw + 0.1 * bw, y0, 0.8 * bw, bh))
    out.append("0.8 0.2 0.1 RG 0.6 w\n")
    prev = (x0, y0 + h * 0.5)
    for i in range(1, segments + 1):
        x = x0 + w * i / segments
        y = y0 + h * (0.5 + 0.3 * math.sin(i / 7.0) + rng.uniform(-0.05, 0.05))
        out.append("%.2f %.2f m %.2f %.2f l S\n" % (prev[0], prev[1], x, y))
        prev = (x, y)
    out.append("0.1 0.6 0.2 rg\n")
    for _ in range(dots):
        out.append(circle(rng.uniform(x0 + 3, x0 + w - 3), rng.uniform(y0 + 3, y0 + h - 3), 1.2))
    out.append("BT /F1 12 Tf %.2f %.2f Td (Series %d) Tj ET\n" % (x0, y0 + h + 8, rng.randint(1, 99)))
    return n + bars + segments + dots


def main():
    out_path = sys.argv[1]
    total = int(sys.argv[2]) if len(sys.argv) > 2 else 8000
    wanted = int(sys.argv[3]) if len(sys.argv) > 3 else 12
    COLS = max(1, round(math.sqrt(wanted * W / H)))
    ROWS = max(1, math.ceil(wanted / COLS))
    rng = random.Random(22)
    content = ["BT /F1 36 Tf 80 %d Td (Measurements of the year) Tj ET\n" % (H - 90)]
    charts = COLS * ROWS
    cw, ch = (W - 160) / COLS, (H - 260) / ROWS
    per = max(5, (total - charts * 10) // charts)
    drawn = 0
    for r in range(ROWS):
        for c in range(COLS):
            x0 = 100 + c * cw
            y0 = 80 + (ROWS - 1 - r) * ch
            drawn += chart(content, x0, y0, cw - min(60, cw / 4), ch - min(70, ch / 3), per, rng)
    stream = "".join(content).encode()
    pdf = pdf_from_objects([
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %d %d] /Contents 4 0 R "
        b"/Resources << /Font << /F1 5 0 R >> >> >>" % (W, H),
        b"<< /Length %d >>\nstream\n" % len(stream) + stream + b"\nendstream",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    ])
    with open(out_path, "wb") as f:
        f.write(pdf)
    print(drawn)


if __name__ == "__main__":
    main()
