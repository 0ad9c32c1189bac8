#!/usr/bin/env python3
"""Layout check of the "Exact" Word mode: each PDF is converted to .doc and .docx, each printed to
PDF by LibreOffice headless, both rendered in grey at 50 dpi, and the dark pixels compared with a
tolerance of 2 pixels (F1 of precision and recall). The PDFs: real ones from Debian packages'
documentation, and pages made here as people make them: a paper and a table in two columns by
pdflatex, a report with a ruled table by LibreOffice Writer, a web page with boxes and a
bordered table printed by Chromium, and a form drawn directly. Prints each document's mean F1
over its pages per format, the median and the lowest.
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


PAPER = r"""\documentclass[11pt%s]{article}
\usepackage{booktabs}
\begin{document}
\title{On the Spacing of Letters}\author{A. Writer \and B. Reader}\date{}\maketitle
\begin{abstract}
We measure how letters are spaced on printed pages and compare the measure with what readers
report, over a set of pages set in several faces and sizes.
\end{abstract}
\section{Introduction}
%s
\begin{equation} w = \sum_{i=1}^{n} a_i + \frac{s}{n-1}, \qquad s \ge 0 \end{equation}
%s
\begin{table}[h]\centering
\begin{tabular}{lrrr}\toprule Face & Size & Width & Ratio\\ \midrule
Serif & 10 & 4.52 & 0.97\\ Sans & 10 & 4.81 & 1.02\\ Mono & 10 & 6.00 & 1.28\\ \bottomrule
\end{tabular}\caption{Mean widths of letters in points.}\end{table}
\section{Results}
\begin{itemize}\item The serif faces are the narrowest. \item Fixed widths cost a quarter more.\end{itemize}
%s
\end{document}
"""
PROSE = ("A line of type is the sum of its letters and of the spaces between its words, which a "
         "justified setting stretches until the line fills its measure. The widths of the letters "
         "differ from face to face, and so does the room a reader needs to tell one word from the "
         "next, so that the same text runs to a different number of lines in each face. ")

REPORT = """<html><body>
<h1 style="font-family:'Liberation Sans'">Quarterly Report</h1>
<p style="font-family:'Liberation Serif';font-size:11pt;text-align:justify">%s</p>
<h2 style="font-family:'Liberation Sans'">Figures</h2>
<table border="1" cellspacing="0" cellpadding="4" style="font-family:'Liberation Sans';font-size:10pt">
<tr style="background:#d0d8e8"><th>Region</th><th>First</th><th>Second</th><th>Third</th></tr>
%s</table>
<ul style="font-family:'Liberation Serif';font-size:11pt"><li>Sales rose in every region.</li>
<li>Costs fell in the second quarter.</li></ul>
<p style="font-family:'Liberation Serif';font-size:11pt;text-align:justify">%s</p>
</body></html>
"""

WEB = """<html><head><style>
body { font-family: 'Liberation Sans', sans-serif; font-size: 14px; margin: 40px; }
.bar { background: #334466; color: white; padding: 8px 12px; font-size: 20px; }
.box { border: 1px solid #888; padding: 10px; margin: 12px 0; background: #f4f4f4; }
table { border-collapse: collapse; width: 100%%; }
td, th { border: 1px solid #444; padding: 4px 8px; text-align: left; }
</style></head><body>
<div class="bar">Service status</div>
<p>%s</p>
<div class="box">Planned maintenance on Sunday from 02:00 to 04:00. %s</div>
<table><tr><th>Service</th><th>State</th><th>Since</th></tr>%s</table>
<p>%s</p>
</body></html>
"""


def run_quietly(args, cwd=None, env=None):
    try:
        subprocess.run(args, cwd=cwd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
    except (FileNotFoundError, subprocess.TimeoutExpired):
        pass


def made_documents(top):
    """The pages made here: (name, path) of each one its tool made."""
    made = []
    for name, options in (("pdflatex paper", ""), ("pdflatex paper, two columns", ",twocolumn")):
        base = name.split(",")[-1].strip().replace(" ", "-")
        tex = os.path.join(top, base + ".tex")
        with open(tex, "w") as f:
            f.write(PAPER % (options, PROSE * 3, PROSE * 2, PROSE * 4))
        run_quietly(["pdflatex", "-interaction=batchmode", "-output-directory", top, tex], cwd=top)
        made.append((name, os.path.join(top, base + ".pdf")))
    rows = "".join("<tr><td>Region %d</td><td>%d</td><td>%d</td><td>%d</td></tr>" % (i, 100 + 7 * i, 90 + 11 * i,
                                                                                    120 - 3 * i)
                   for i in range(1, 9))
    with open(os.path.join(top, "report.html"), "w") as f:
        f.write(REPORT % (PROSE * 2, rows, PROSE * 3))
    run_quietly(["soffice", "-env:UserInstallation=file://" + os.path.join(top, "lo-make"), "--headless",
                 "--infilter=HTML (StarWriter)", "--convert-to", "pdf:writer_pdf_Export", "--outdir", top,
                 os.path.join(top, "report.html")])
    made.append(("LibreOffice report", os.path.join(top, "report.pdf")))
    rows = "".join("<tr><td>Service %d</td><td>%s</td><td>%d May</td></tr>" % (i, ("running", "degraded")[i % 2], i)
                   for i in range(1, 11))
    with open(os.path.join(top, "web.html"), "w") as f:
        f.write(WEB % (PROSE, PROSE[:120], rows, PROSE * 2))
    profile = os.path.join(top, "chromium-profile")
    run_quietly(["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--user-data-dir=" + profile, "--no-pdf-header-footer",
                 "--print-to-pdf=" + os.path.join(top, "web.pdf"), "file://" + os.path.join(top, "web.html")],
                env=dict(os.environ, HOME=top))
    made.append(("Chromium page", os.path.join(top, "web.pdf")))
    form = os.path.join(top, "form.pdf")
    make_form(form)
    made.append(("generated form", form))
    for name, path in made:
        if not os.path.exists(path):
            print("  %s: not made (pdflatex, soffice and chromium installed?)" % name)
    return [(name, path) for name, path in made if os.path.exists(path)]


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


def document_f1(convert, pdf, work, pages, fmt):
    doc = os.path.join(work, "exact." + fmt)
    extra = ["WordFileFormat=docx"] if fmt == "docx" else []
    r = subprocess.run([convert, "WORD", pdf, doc, "1", str(pages), "Exact"] + REST + extra,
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
    formats = ("doc", "docx")
    results = {fmt: [] for fmt in formats}
    start = time.time()
    with tempfile.TemporaryDirectory() as top:
        documents = [(os.path.relpath(p, "/usr/share/doc"), p) for p in corpus(count)] + made_documents(top)
        print("  %-62s %7s %7s" % ("", ".doc", ".docx"))
        for name, pdf in documents:
            scores = []
            for fmt in formats:
                score = document_f1(convert, pdf, tempfile.mkdtemp(dir=top), pages, fmt)
                scores.append("failed" if score is None else "%.3f" % score)
                if score is not None:
                    results[fmt].append(score)
            print("  %-62s %7s %7s" % ((name[-62:],) + tuple(scores)), flush=True)
    for fmt in formats:
        if results[fmt]:
            print("layout F1 of .%s over %d documents: median %.3f, lowest %.3f (goal: median >= 0.97, none under 0.8)"
                  % (fmt, len(results[fmt]), statistics.median(results[fmt]), min(results[fmt])))
    print("time: %.0f s" % (time.time() - start))


if __name__ == "__main__":
    main()
