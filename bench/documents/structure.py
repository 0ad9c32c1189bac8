#!/usr/bin/env python3
"""Page structure in the reflowing modes: pages set as people set them (a report in two
columns with a sidebar frame on the right and a newsletter in three columns with a boxed sidebar
on the left, both laid out by LibreOffice; two statements side by side and a form with check boxes, made with mutool
create; sheets of address labels, three across, from a borderless LibreOffice Writer table, a
Chromium page of boxes and a pdflatex tabular), converted to Word "Flowing" (.doc and .docx),
"Continuous" (.docx) and HTML, and the share of their words that come out in the order a reader
takes them (each column top to bottom, then the next; a sidebar as one block; each statement
whole; label by label, each row of labels left to right). Prints each document's share and the
median.
Usage: structure.py CONVERT_DLL [WORK_DIR]"""
import os
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fidelity import HtmlText, docx_text, in_order_share, rtf_text, words  # noqa: E402

REST = ["0", "0", "WithFormatting", "NotSingleSheet", "1", "PreserveImages", "NotIncludeImagesInHTML",
        "100", "text", "PNG", "120", "Colored 24-bit, Truecolor", "(None)", "800", "120",
        "Colored 24-bit, Truecolor", "(None)"]
NAMES = ("alpha bravo charlie delta echo foxtrot golf hotel india juliet kilo lima mike november oscar "
         "papa quebec romeo sierra tango uniform victor whiskey xray yankee zulu").split()

FODT = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" \
xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" \
xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" \
xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" \
xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" office:version="1.2" \
office:mimetype="application/vnd.oasis.opendocument.text">
<office:automatic-styles>
<style:style style:name="Cols" style:family="section"><style:section-properties>\
<style:columns fo:column-count="{columns}" fo:column-gap="0.5cm"/></style:section-properties></style:style>
<style:style style:name="P" style:family="paragraph"><style:paragraph-properties fo:margin-bottom="0.2cm" \
fo:text-align="justify"/><style:text-properties style:font-name="Liberation Serif" fo:font-size="{size}pt"/></style:style>
<style:style style:name="S" style:family="paragraph"><style:paragraph-properties fo:margin-bottom="0.2cm"/>\
<style:text-properties fo:font-size="9pt"/></style:style>
<style:style style:name="H" style:family="paragraph"><style:text-properties fo:font-size="20pt" \
fo:font-weight="bold"/></style:style>
<style:style style:name="Frame" style:family="graphic"><style:graphic-properties style:wrap="none" \
fo:background-color="#e0e0e0" fo:border="0.5pt solid #404040" fo:padding="0.15cm" style:vertical-pos="from-top" \
style:horizontal-pos="from-left" style:vertical-rel="page" style:horizontal-rel="page"/></style:style>
<style:page-layout style:name="Layout"><style:page-layout-properties fo:page-width="21cm" fo:page-height="29.7cm" \
fo:margin-left="{left}cm" fo:margin-right="{right}cm" fo:margin-top="2cm" fo:margin-bottom="2cm"/></style:page-layout>
</office:automatic-styles>
<office:master-styles><style:master-page style:name="Standard" style:page-layout-name="Layout"/></office:master-styles>
<office:body><office:text>
<text:p text:style-name="H">{title}<draw:frame draw:style-name="Frame" draw:name="Sidebar" text:anchor-type="page" \
text:anchor-page-number="1" svg:x="{side_x}cm" svg:y="5cm" svg:width="{side_w}cm"><draw:text-box fo:min-height="3cm">\
{side}</draw:text-box></draw:frame></text:p>
<text:section text:style-name="Cols" text:name="Columns">{body}</text:section>
</office:text></office:body></office:document>
"""


def paragraph(tag, count, order):
    ws = ["%s%s%d" % (tag, NAMES[i % len(NAMES)], i) for i in range(count)]
    order.extend(ws)
    return " ".join(ws) + "."


def office_pdf(work, name, columns, size, paragraphs, length, left, right, side_x, side_w, side_paragraphs):
    """A LibreOffice page: a title, a section in columns, a frame in the margin beside it as
    sidebar. The order a reader takes: the title, then the sidebar and the columns from left to
    right."""
    order, main, aside = [name.capitalize(), "report"], [], []
    body = "".join('<text:p text:style-name="P">%s</text:p>' % paragraph("m%d" % k, length, main)
                   for k in range(paragraphs))
    side = "".join('<text:p text:style-name="S">%s</text:p>' % paragraph("s%d" % k, 9, aside)
                   for k in range(side_paragraphs))
    order += aside + main if side_x < left else main + aside
    source = os.path.join(work, name + ".fodt")
    with open(source, "w", encoding="utf-8") as f:
        f.write(FODT.format(columns=columns, size=size, left=left, right=right, side_x=side_x, side_w=side_w,
                            title=name.capitalize() + " report", side=side, body=body))
    subprocess.run(["soffice", "-env:UserInstallation=file://" + os.path.join(work, "profile"), "--headless",
                    "--convert-to", "pdf", "--outdir", work, source],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300, check=True)
    return os.path.join(work, name + ".pdf"), order


def created_pdf(work, name, content, order):
    source = os.path.join(work, name + ".txt")
    with open(source, "w", encoding="latin-1") as f:
        f.write("%%MediaBox 0 0 612 792\n%%Font F1 Helvetica\n%%Font F2 Helvetica-Bold\n" + content)
    pdf = os.path.join(work, name + ".pdf")
    subprocess.run(["mutool", "create", "-o", pdf, source], check=True, stderr=subprocess.DEVNULL)
    return pdf, words(" ".join(order))


def text(font, size, x, y, s):
    return "BT /%s %d Tf %g %g Td (%s) Tj ET\n" % (font, size, x, y, s)


def statements(work):
    sides = [(72, "Income statement", ["Revenue 1,200", "Cost of sales 700", "Gross profit 500", "Selling costs 120",
                                       "Administration 90", "Interest paid 40", "Taxes on income 50",
                                       "Net income 200"]),
             (330, "Balance sheet", ["Cash 400", "Receivables 250", "Inventory 350", "Equipment 800",
                                     "Payables 300", "Loans 600", "Equity 900", "Total 1,800"])]
    c = text("F2", 14, 72, 740, "Statements of the year")
    order = ["Statements of the year"]
    for x, title, rows in sides:
        c += text("F2", 10, x, 700, title)
        order.append(title)
        for i, row in enumerate(rows):
            label, amount = row.rsplit(" ", 1)
            c += text("F1", 10, x, 684 - 14 * i, label) + text("F1", 10, x + 150, 684 - 14 * i, amount)
            order.append(row)
    c += text("F1", 9, 72, 60, "Notes to the statements follow overleaf")
    return created_pdf(work, "statements", c, order + ["Notes to the statements follow overleaf"])


def form(work):
    """A form: labels beside their fields, options in a row and options down a column, each
    after its check box."""
    c = text("F2", 14, 72, 740, "Membership form") + text("F1", 10, 72, 710, "Fill in the form in capitals.")
    order = ["Membership form", "Fill in the form in capitals."]
    for i, label in enumerate(["Family name", "Given names", "Street and number", "Postcode and town"]):
        y = 680 - 26 * i
        c += text("F1", 10, 72, y + 4, label) + "0.8 w 190 %d 350 18 re S\n" % (y - 2)
        order.append(label)
    c += text("F1", 10, 72, 560, "Membership:")
    order.append("Membership:")
    for i, label in enumerate(["Student", "Ordinary", "Honorary"]):
        x = 190 + 110 * i
        c += "0.8 w %d 559 9 9 re S\n" % x + text("F1", 10, x + 14, 560, label)
        order.append(label)
    c += text("F1", 10, 72, 530, "Newsletter:")
    order.append("Newsletter:")
    for i, label in enumerate(["Paper copy", "Electronic copy", "No copy"]):
        y = 529 - 18 * i
        c += "0.8 w 190 %d 9 9 re S\n" % y + text("F1", 10, 204, y + 1, label)
        order.append(label)
    c += text("F1", 10, 72, 420, "Sign here and send the form back.") + text("F1", 9, 72, 60, "Form footer text")
    return created_pdf(work, "form", c, order + ["Sign here and send the form back.", "Form footer text"])


GIVEN = ("Anna Bruno Clara Dieter Emma Felix Greta Hugo Ida Jonas Klara Leon Marta Nico Olga Paul "
         "Rosa Simon Tilda Udo Vera Walter Xenia Yusuf Zora Anton Berta Carl Dora Emil").split()
FAMILY = ("Berger Huber Wagner Steiner Moser Mayer Bauer Winkler Gruber Lechner Hofer Koller Pichler "
          "Eder Fuchs Wolf Schmid Brunner Lang Baumann Reiter Kaiser Seidl Haas Strobl Sommer Weber "
          "Frank Graf Roth").split()
STREETS = ("Mill Orchard Linden Harbour Quarry Meadow Chapel Tanner Willow Market Bridge Forge Abbey "
           "Cherry Beacon Garden Ferry Castle Cedar Brook Station Hazel Granary Saddle Maple Spring "
           "Tower Church Anchor Falcon").split()
TOWNS = ("Linz Graz Wels Steyr Krems Enns Melk Lienz Tulln Hallein Zwettl Bregenz Villach Leoben "
         "Baden Mistelbach Amstetten Gmunden Feldkirch Kufstein Bludenz Ried Freistadt Spittal "
         "Wolfsberg Judenburg Hartberg Perg Imst Schwaz").split()


def label_lines(i):
    """The lines of label i: a name, a street, a town, and on every fourth label a phone
    number; every word is the label's own, so that a word out of place shows."""
    lines = ["%s %s" % (GIVEN[i], FAMILY[i]), "%d %s Street" % (3 + 7 * i, STREETS[i]),
             "%d %s" % (4010 + 13 * i, TOWNS[i])]
    if i % 4 == 1:
        lines.append("Tel. 0%d %d" % (660 + i, 40017 + 211 * i))
    return lines


def soffice_pdf(work, source, *extra):
    subprocess.run(["soffice", "-env:UserInstallation=file://" + os.path.join(work, "profile"), "--headless",
                    *extra, "--convert-to", "pdf", "--outdir", work, source],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300, check=True)
    return os.path.splitext(source)[0] + ".pdf"


LABELS_FODT = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" \
xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" \
xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" \
xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" office:version="1.2" \
office:mimetype="application/vnd.oasis.opendocument.text">
<office:automatic-styles>
<style:style style:name="T" style:family="table"><style:table-properties style:width="19cm" table:align="left"/></style:style>
<style:style style:name="C" style:family="table-column"><style:table-column-properties style:column-width="6.33cm"/></style:style>
<style:style style:name="R" style:family="table-row"><style:table-row-properties style:row-height="3.4cm"/></style:style>
<style:style style:name="Cell" style:family="table-cell"><style:table-cell-properties fo:border="none" \
fo:padding="0.4cm" style:vertical-align="top"/></style:style>
<style:style style:name="L" style:family="paragraph"><style:text-properties style:font-name="Liberation Sans" \
fo:font-family="Liberation Sans" fo:font-size="10pt"/></style:style>
<style:page-layout style:name="Layout"><style:page-layout-properties fo:page-width="21cm" fo:page-height="29.7cm" \
fo:margin-left="1cm" fo:margin-right="1cm" fo:margin-top="1cm" fo:margin-bottom="0.5cm"/></style:page-layout>
</office:automatic-styles>
<office:master-styles><style:master-page style:name="Standard" style:page-layout-name="Layout"/></office:master-styles>
<office:body><office:text><table:table table:name="Labels" table:style-name="T">
<table:table-column table:style-name="C" table:number-columns-repeated="3"/>
{rows}</table:table></office:text></office:body></office:document>
"""


def labels_writer(work):
    """A sheet of 24 address labels as LibreOffice Writer sets them: a table without borders,
    three labels across, eight down, each label the paragraphs of one cell."""
    rows, order = "", []
    for r in range(8):
        cells = ""
        for c in range(3):
            lines = label_lines(3 * r + c)
            order += lines
            cells += '<table:table-cell table:style-name="Cell">%s</table:table-cell>' % "".join(
                '<text:p text:style-name="L">%s</text:p>' % line for line in lines)
        rows += '<table:table-row table:style-name="R">%s</table:table-row>\n' % cells
    source = os.path.join(work, "labels-writer.fodt")
    with open(source, "w", encoding="utf-8") as f:
        f.write(LABELS_FODT.format(rows=rows))
    return soffice_pdf(work, source), words(" ".join(order))


def labels_chromium(work):
    """Address labels as a web page prints them (Chromium): a grid of boxes, three across and
    seven down, each a few lines set at the top of its box."""
    order, boxes = [], ""
    for i in range(21):
        lines = label_lines(i)
        order += lines
        boxes += "<div class=label>%s</div>\n" % "<br>".join(lines)
    source = os.path.join(work, "labels-chromium.html")
    with open(source, "w", encoding="utf-8") as f:
        f.write("<!doctype html><html><head><meta charset=utf-8><style>@page { size: A4; margin: 12mm 8mm }"
                "body { margin: 0; font: 11pt 'Liberation Sans', sans-serif }"
                ".sheet { display: grid; grid-template-columns: repeat(3, 1fr); grid-auto-rows: 38mm; gap: 0 4mm }"
                ".label { padding: 5mm 6mm; line-height: 1.3 }</style></head><body><div class=sheet>\n"
                + boxes + "</div></body></html>")
    pdf = os.path.join(work, "labels-chromium.pdf")
    profile = os.path.join(work, "chromium-profile")
    os.makedirs(profile, exist_ok=True)
    subprocess.run(["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                    "--disable-background-networking", "--disable-component-update", "--disable-sync",
                    "--user-data-dir=" + profile, "--no-pdf-header-footer", "--print-to-pdf=" + pdf,
                    "file://" + source], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300,
                   check=True, env=dict(os.environ, HOME=work))
    return pdf, words(" ".join(order))


def labels_latex(work):
    """Address labels from pdflatex: a tabular of three fixed-width columns, each label a
    box of lines, a blank row's height between the rows of labels."""
    rows, order = [], []
    for r in range(9):
        cells = []
        for c in range(3):
            lines = label_lines(3 * r + c)
            order += lines
            cells.append("\\shortstack[l]{%s}" % "\\\\".join(lines))
        rows.append(" & ".join(cells) + " \\\\[9mm]")
    source = os.path.join(work, "labels-latex.tex")
    with open(source, "w", encoding="utf-8") as f:
        f.write("\\documentclass[11pt]{article}\n\\usepackage[a4paper,margin=12mm]{geometry}\n"
                "\\pagestyle{empty}\\begin{document}\\noindent\n"
                "\\begin{tabular}{@{}p{60mm}p{60mm}p{60mm}@{}}\n" + "\n".join(rows)
                + "\n\\end{tabular}\n\\end{document}\n")
    subprocess.run(["pdflatex", "-interaction=batchmode", "-output-directory", work, source],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300, check=True, cwd=work)
    return os.path.join(work, "labels-latex.pdf"), words(" ".join(order))


def output_words(path):
    if path.endswith(".docx"):
        return words(docx_text(path))
    data = open(path, encoding="utf-8", errors="replace").read()
    if path.endswith(".html"):
        p = HtmlText()
        p.feed(data)
        return words("".join(p.parts))
    return words(rtf_text(data))


def main():
    convert = sys.argv[1]
    work = sys.argv[2] if len(sys.argv) > 2 else tempfile.mkdtemp()
    os.makedirs(work, exist_ok=True)
    documents = [
        office_pdf(work, "annual", 2, 10, 6, 40, 2, 6, 15.5, 4, 4),
        office_pdf(work, "newsletter", 3, 9, 9, 45, 6.5, 1.5, 1.5, 4.5, 3),
        statements(work),
        form(work),
        labels_writer(work),
        labels_chromium(work),
        labels_latex(work),
    ]
    outputs = [("WORD Flowing .doc", "doc", "Flowing", []),
               ("WORD Flowing .docx", "docx", "Flowing", ["WordFileFormat=docx"]),
               ("Continuous .docx", "docx", "Continuous", ["WordFileFormat=docx"]), ("HTML", "html", "Flowing", [])]
    shares = {label: [] for label, _, _, _ in outputs}
    print("%-20s %s" % ("", " ".join("%18s" % label for label, _, _, _ in outputs)))
    for pdf, order in documents:
        row = []
        for label, ext, layout, extra in outputs:
            out = "%s-%s.%s" % (os.path.splitext(pdf)[0], layout, ext)
            mode = "HTML" if ext == "html" else "WORD"
            subprocess.run([convert, mode, pdf, out, "-1", "-1", layout] + REST + extra,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600, check=True)
            share, _ = in_order_share(words(" ".join(order)), output_words(out))
            shares[label].append(share)
            row.append("%17.1f%%" % (100 * share))
        print("%-20s %s" % (os.path.basename(pdf), " ".join(row)))
    print("%-20s %s" % ("median", " ".join("%17.1f%%" % (100 * statistics.median(shares[label]))
                                           for label, _, _, _ in outputs)))

if __name__ == "__main__":
    main()
