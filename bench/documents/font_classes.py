#!/usr/bin/env python3
"""Font classes of "Exact" on the reader's machine: PDFs made with pdflatex (a paper with bold,
italic, typewriter code and a footnote) and LibreOffice (paragraphs in Times New Roman, Arial and
Courier New, bold and italic) are converted to .doc and .docx, printed back to PDF by LibreOffice
on a reader that has only the common fonts (Liberation and DejaVu, nothing of TeX), and every
letter of each line found again is compared: the class (serif, sans, typewriter) of the font it
is printed in against the class of the PDF's font, and its bold and italic.
Prints per document and format the share of letters in the same class, with the same weight and
slant, and the share of letters whose line was found at all.
Usage: font_classes.py CONVERT_DLL"""
import glob
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

REST = ["0", "0", "WithFormatting", "NotSingleSheet", "1", "PreserveImages", "NotIncludeImagesInHTML",
        "100", "text", "PNG", "120", "Colored 24-bit, Truecolor", "(None)", "800", "120",
        "Colored 24-bit, Truecolor", "(None)"]

PAPER = r"""\documentclass[11pt]{article}
\begin{document}
\title{Measuring Letters on Paper}\author{A. Writer}\maketitle
\section{Introduction}
The method\footnote{First described in an earlier note.} reads \textbf{every letter} of a page and
\emph{compares its shape} with the letters around it. Words set in \texttt{typewriter\_type} keep
their fixed width, and so does the listing below.
\begin{verbatim}
int main(void) { return count_letters("page.pdf"); }
\end{verbatim}
\section{Results}
Across all pages the measure holds within two percent; \textbf{bold headings} and \textit{italic
notes} are read alike. The second paragraph runs on for a few lines so that the page has the
measure of a real paper, with its justified lines, its hyphenation and its spacing between words.
\end{document}
"""

OFFICE = """<html><body>
<h1 style="font-family:'Arial'">A Report in Three Faces</h1>
<p style="font-family:'Times New Roman';font-size:12pt">The body of this report is set in a serif face,
as printed reports often are, with <b>bold words</b> and <i>italic words</i> among plain ones.</p>
<p style="font-family:'Arial';font-size:11pt">A second paragraph in a sans-serif face, the kind
of type used for notes, captions and forms.</p>
<p style="font-family:'Courier New';font-size:10pt">listing(1): fixed width type for code</p>
<p style="font-family:'Times New Roman';font-size:12pt">Closing words in the serif face again.</p>
</body></html>
"""


def font_class(name):
    """serif, sans, mono or symbol, from a font's name (as the converter classes them)."""
    n = re.sub(r"[^a-z0-9]", "", name.split("+", 1)[-1].lower())
    if re.match(r"(cmsy|cmex|cmmi|msam|msbm|symbol|dingbat|wingding)", n):
        return "symbol"
    if re.search(r"(mono|courier|typewriter)", n) or re.match(r"(cmtt|lmtt|sftt)", n):
        return "mono"
    if re.search(r"(sans|arial|helvet|dejavusans$|verdana)", n) or re.match(r"(cmss|lmss)", n):
        return "sans"
    if re.search(r"(serif|times|roman|georgia)", n) or re.match(r"(cmr|cmbx|cmti|cmsl|sfrm)", n):
        return "serif"
    return "sans"


def weight_slant(name):
    n = name.split("+", 1)[-1].lower()
    bold = bool(re.search(r"bold|black|heavy|demi", n) or re.match(r"cmbx|cmb\d", n))
    italic = bool(re.search(r"italic|oblique", n) or re.match(r"cmti|cmsl", n))
    return bold, italic


def lines_of(pdf, env=None):
    """Each line of the PDF: its letters without blanks and the font of each."""
    out = subprocess.run(["mutool", "draw", "-q", "-F", "stext", "-o", "-", pdf], capture_output=True,
                         timeout=300, env=env).stdout
    lines = []
    for line in ET.fromstring(out).iter("line"):
        letters, fonts = [], []
        for font in line.iter("font"):
            for ch in font.iter("char"):
                c = ch.get("c")
                if c and not c.isspace():
                    letters.append(c)
                    fonts.append(font.get("name"))
        if letters:
            lines.append(("".join(letters), fonts))
    return lines


def compare(source, printed):
    """Letters in the same class, with the same weight and slant, and letters found, of all."""
    found = {}
    for text, fonts in printed:
        found.setdefault(text, []).append(fonts)
    total = same_class = same_style = matched = 0
    for text, fonts in source:
        kinds = [font_class(f) for f in fonts]
        count = sum(k != "symbol" for k in kinds)
        total += count
        if not found.get(text):
            continue
        got = found[text].pop(0)
        matched += count
        for src, dst, kind in zip(fonts, got, kinds):
            if kind == "symbol":
                continue
            same_class += font_class(dst) == kind
            same_style += weight_slant(dst) == weight_slant(src)
    return total, same_class, same_style, matched


def reader_fonts(top):
    """A fontconfig setup with only the common fonts: Liberation and DejaVu, the system's rules
    (aliases, fallbacks) but none of its rules that add folders (TeX's fonts)."""
    conf = os.path.join(top, "fonts.conf")
    rules = []
    for name in sorted(glob.glob("/etc/fonts/conf.d/*.conf")):
        with open(name, errors="replace") as f:
            if "<dir" not in f.read():
                rules.append("<include ignore_missing='yes'>%s</include>" % name)
    with open(conf, "w") as f:
        f.write("<?xml version='1.0'?><!DOCTYPE fontconfig SYSTEM 'fonts.dtd'><fontconfig>"
                "<dir>/usr/share/fonts/truetype/liberation</dir><dir>/usr/share/fonts/truetype/dejavu</dir>"
                "<cachedir>%s</cachedir>%s</fontconfig>" % (os.path.join(top, "fc-cache"), "".join(rules)))
    env = dict(os.environ)
    env["FONTCONFIG_FILE"] = conf
    return env


def make_sources(top):
    sources = []
    tex = os.path.join(top, "paper.tex")
    with open(tex, "w") as f:
        f.write(PAPER)
    try:
        subprocess.run(["pdflatex", "-interaction=batchmode", "-output-directory", top, tex],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
    except FileNotFoundError:
        pass
    if os.path.exists(os.path.join(top, "paper.pdf")):
        sources.append(("LaTeX paper", os.path.join(top, "paper.pdf")))
    else:
        print("  no LaTeX paper: pdflatex did not make one (texlive-latex-base installed?)")
    html = os.path.join(top, "report.html")
    with open(html, "w") as f:
        f.write(OFFICE)
    subprocess.run(["soffice", "-env:UserInstallation=file://" + os.path.join(top, "lo-make"), "--headless",
                    "--convert-to", "pdf:writer_web_pdf_Export", "--outdir", top, html],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
    if os.path.exists(os.path.join(top, "report.pdf")):
        sources.append(("LibreOffice report", os.path.join(top, "report.pdf")))
    return sources


def main():
    convert = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as top:
        sources = make_sources(top)
        env = reader_fonts(top)
        sums = [0, 0, 0, 0]
        for name, pdf in sources:
            source = lines_of(pdf)
            for fmt in ("doc", "docx"):
                work = tempfile.mkdtemp(dir=top)
                doc = os.path.join(work, "exact." + fmt)
                args = [convert, "WORD", pdf, doc, "-1", "-1", "Exact"] + REST
                if fmt == "docx":
                    args.append("WordFileFormat=docx")
                subprocess.run(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600)
                subprocess.run(["soffice", "-env:UserInstallation=file://" + os.path.join(top, "lo-read"),
                                "--headless", "--convert-to", "pdf", "--outdir", work, doc],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600, env=env)
                printed = os.path.join(work, "exact.pdf")
                result = compare(source, lines_of(printed)) if os.path.exists(printed) else (len(source), 0, 0, 0)
                total, cls, style, matched = result
                sums = [a + b for a, b in zip(sums, result)]
                print("  %-20s %-5s class %5.1f %%  bold/italic %5.1f %%  lines found %5.1f %%  (%d letters)"
                      % (name, fmt, 100.0 * cls / max(1, matched), 100.0 * style / max(1, matched),
                         100.0 * matched / max(1, total), total), flush=True)
        total, cls, style, matched = sums
        print("all: class %.1f %%, bold/italic %.1f %% of the letters found (%.1f %% found); goal: class >= 98 %%"
              % (100.0 * cls / max(1, matched), 100.0 * style / max(1, matched), 100.0 * matched / max(1, total)))


if __name__ == "__main__":
    main()
