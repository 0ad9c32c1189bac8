#!/usr/bin/env python3
"""Layout check of the "Exact" Word mode: each PDF is converted, the .doc printed to PDF by
LibreOffice headless, both rendered in grey at 50 dpi, and the dark pixels compared with a
tolerance of 2 pixels (F1 of precision and recall). Prints each document's mean F1 over its
pages, the median and the lowest.
Usage: layout.py CONVERT_DLL [PAGES_PER_DOCUMENT] [DOCUMENTS]"""
import glob
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from pdf_objects import pdf_from_objects  # noqa: E402

DARK = 160
TOL = 2
REST = ["0", "0", "WithFormatting", "NotSingleSheet", "1", "PreserveImages", "NotIncludeImagesInHTML",
        "100", "text", "PNG", "120", "Colored 24-bit, Truecolor", "(None)", "800", "120",
        "Colored 24-bit, Truecolor", "(None)"]


def corpus(count):
    """Real PDFs from Debian packages' documentation, spread over the sorted list."""
    found = sorted(glob.glob("/usr/share/doc/**/*.pdf", recursive=True))
    if len(found) <= count:
        return found
    step = len(found) / count
    return [found[int(i * step)] for i in range(count)]



def make_form(path):
    """A tax-form-like page: labels, ruled boxes, check boxes, a shaded bar and two columns."""
    c = [b"0.85 g 50 730 512 24 re f 0 g", b"BT /F2 14 Tf 60 737 Td (Application for a permit) Tj ET"]
    y = 690
    for label in [b"Family name", b"Given names", b"Street and number", b"Postcode and town", b"Telephone"]:
        c.append(b"BT /F1 10 Tf 60 %d Td (%s) Tj ET" % (y + 4, label))
        c.append(b"0.8 w 180 %d 380 18 re S" % (y - 2))
        y -= 30
    for i, label in enumerate([b"Resident", b"Visitor", b"Business"]):
        c.append(b"0.8 w %d 520 10 10 re S" % (60 + 160 * i))
        c.append(b"BT /F1 10 Tf %d 521 Td (%s) Tj ET" % (76 + 160 * i, label))
    text = b"The applicant declares that the details given are complete and correct and that"
    for col, x in enumerate([60, 316]):
        for k in range(12):
            c.append(b"BT /F3 9 Tf %d %d Td (%s) Tj ET" % (x, 480 - 12 * k, text[:46] if col else text[34:]))
    c.append(b"0.5 w 60 300 m 552 300 l S 60 120 m 250 120 l S")
    c.append(b"BT /F1 10 Tf 60 106 Td (Signature) Tj ET")
    content = b"\n".join(c)
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font "
        b"<< /F1 5 0 R /F2 6 0 R /F3 7 0 R >> >> >>",
        b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>",
    ]
    with open(path, "wb") as f:
        f.write(pdf_from_objects(objects))


def read_pgm(path):
    with open(path, "rb") as f:
        data = f.read()
    parts = data.split(maxsplit=4)
    w, h = int(parts[1]), int(parts[2])
    pixels = parts[4][-w * h:]
    return w, h, pixels


def dark_set(path):
    w, h, px = read_pgm(path)
    return {(i % w, i // w) for i, v in enumerate(px) if v < DARK}


def dilate(points):
    out = set()
    for x, y in points:
        for dx in range(-TOL, TOL + 1):
            for dy in range(-TOL, TOL + 1):
                out.add((x + dx, y + dy))
    return out


def f1(ref, ours):
    if not ref and not ours:
        return 1.0
    if not ref or not ours:
        return 0.0
    precision = len(ours & dilate(ref)) / len(ours)
    recall = len(ref & dilate(ours)) / len(ref)
    return 0.0 if precision + recall == 0 else 2 * precision * recall / (precision + recall)


def render(pdf, outdir, prefix, pages):
    subprocess.run(["mutool", "draw", "-q", "-r", "50", "-c", "gray", "-o",
                    os.path.join(outdir, prefix + "%d.pgm"), pdf, "1-%d" % pages],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
    return sorted(glob.glob(os.path.join(outdir, prefix + "*.pgm")),
                  key=lambda p: int(p[len(os.path.join(outdir, prefix)):-4]))


def document_f1(convert, pdf, work, pages):
    doc = os.path.join(work, "exact.doc")
    r = subprocess.run([convert, "WORD", pdf, doc, "1", str(pages), "Exact"] + REST,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600)
    if r.returncode != 0:
        return None
    profile = "file://" + os.path.join(work, "lo-profile")
    subprocess.run(["soffice", "-env:UserInstallation=" + profile, "--headless", "--convert-to", "pdf",
                    "--outdir", work, doc], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600)
    printed = os.path.join(work, "exact.pdf")
    if not os.path.exists(printed):
        return 0.0
    ref = render(pdf, work, "ref", pages)
    ours = render(printed, work, "ours", pages)
    scores = [f1(dark_set(a), dark_set(b)) for a, b in zip(ref, ours)]
    scores += [0.0] * (len(ref) - len(ours))
    return sum(scores) / len(scores) if scores else None


def main():
    convert = os.path.abspath(sys.argv[1])
    pages = int(sys.argv[2]) if len(sys.argv) > 2 else 2
    count = int(sys.argv[3]) if len(sys.argv) > 3 else 12
    results = []
    start = time.time()
    with tempfile.TemporaryDirectory() as top:
        form = os.path.join(top, "form.pdf")
        make_form(form)
        for pdf in corpus(count) + [form]:
            work = tempfile.mkdtemp(dir=top)
            score = document_f1(convert, pdf, work, pages)
            name = "generated form" if pdf == form else os.path.relpath(pdf, "/usr/share/doc")
            print("  %-70s %s" % (name[-70:], "failed" if score is None else "%.3f" % score), flush=True)
            if score is not None:
                results.append(score)
    if results:
        print("layout F1 over %d documents: median %.3f, lowest %.3f (goal: median >= 0.97, none under 0.8)"
              % (len(results), statistics.median(results), min(results)))
    print("time: %.0f s" % (time.time() - start))


if __name__ == "__main__":
    main()
