"""Reads a .docx or .xlsx file the way people's readers do (python-docx, openpyxl) and prints
what the tests check as JSON: every XML part parsed on its own, then the text, tables, links,
lists, header and footer, pictures and fonts of a document (and its flow: the text with
"[picture]" where a picture stands), or the cells of a workbook."""
import json
import sys
import zipfile
import xml.etree.ElementTree as ET

W = "{http://schemas.openxmlformats.org/wordprocessingml/2006/main}"
R = "{http://schemas.openxmlformats.org/officeDocument/2006/relationships}"


def malformed_parts(path):
    bad = []
    with zipfile.ZipFile(path) as z:
        for name in z.namelist():
            if name.endswith(".xml") or name.endswith(".rels"):
                try:
                    ET.fromstring(z.read(name))
                except ET.ParseError as e:
                    bad.append(name + ": " + str(e))
    return bad


def text_of(element):
    out = []
    for node in element.iter():
        if node.tag == W + "t" and node.text:
            out.append(node.text)
        elif node.tag == W + "tab":
            out.append("\t")
        elif node.tag == W + "br":
            out.append("\n")
    return "".join(out)


def paragraph(p, part):
    ppr = p.find(W + "pPr")
    info = {"text": text_of(p)}
    if ppr is not None:
        style = ppr.find(W + "pStyle")
        info["style"] = style.get(W + "val") if style is not None else ""
        info["bidi"] = ppr.find(W + "bidi") is not None
        info["frame"] = ppr.find(W + "framePr") is not None
        num = ppr.find(W + "numPr/" + W + "numId")
        info["list"] = int(num.get(W + "val")) if num is not None else 0
        jc = ppr.find(W + "jc")
        info["align"] = jc.get(W + "val") if jc is not None else ""
    runs = []
    for r in p.iter(W + "r"):
        rpr = r.find(W + "rPr")
        run = {"text": text_of(r)}
        if rpr is not None:
            run["bold"] = rpr.find(W + "b") is not None
            run["italic"] = rpr.find(W + "i") is not None
            run["rtl"] = rpr.find(W + "rtl") is not None
            size = rpr.find(W + "sz")
            run["halfPoints"] = int(size.get(W + "val")) if size is not None else 0
            position = rpr.find(W + "position")
            run["position"] = int(position.get(W + "val")) if position is not None else 0
            fonts = rpr.find(W + "rFonts")
            run["font"] = fonts.get(W + "ascii") if fonts is not None else ""
        runs.append(run)
    info["runs"] = runs
    info["links"] = [{"text": text_of(h), "url": part.rels[h.get(R + "id")].target_ref}
                     for h in p.iter(W + "hyperlink")]
    info["fields"] = [f.get(W + "instr").strip() for f in p.iter(W + "fldSimple")]
    return info


def table(t):
    rows = []
    for tr in t.findall(W + "tr"):
        cells = []
        for tc in tr.findall(W + "tc"):
            tcpr = tc.find(W + "tcPr")
            span = tcpr.find(W + "gridSpan") if tcpr is not None else None
            merge = tcpr.find(W + "vMerge") if tcpr is not None else None
            borders = tcpr.find(W + "tcBorders") if tcpr is not None else None
            shading = tcpr.find(W + "shd") if tcpr is not None else None
            cells.append({"text": text_of(tc),
                          "span": int(span.get(W + "val")) if span is not None else 1,
                          "merge": "" if merge is None else (merge.get(W + "val") or "continue"),
                          "borders": [b.tag[len(W):] for b in borders] if borders is not None else [],
                          "fill": shading.get(W + "fill") if shading is not None else ""})
        rows.append(cells)
    return rows


def shapes(body):
    """The shapes anchored in the body (DrawingML wps:wsp): kind, box in points as shown (turned a
    quarter where it is), colours, line width."""
    wp = "{http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing}"
    a = "{http://schemas.openxmlformats.org/drawingml/2006/main}"
    wps = "{http://schemas.microsoft.com/office/word/2010/wordprocessingShape}"
    found = []
    for anchor in body.iter(wp + "anchor"):
        shape = anchor.find(".//" + wps + "wsp")
        if shape is None:
            continue
        extent = anchor.find(wp + "extent")
        x = int(anchor.find(wp + "positionH/" + wp + "posOffset").text) / 12700
        y = int(anchor.find(wp + "positionV/" + wp + "posOffset").text) / 12700
        fill = shape.find(wps + "spPr/" + a + "solidFill/" + a + "srgbClr")
        line = shape.find(wps + "spPr/" + a + "ln")
        line_color = line.find(a + "solidFill/" + a + "srgbClr") if line is not None else None
        width, height = int(extent.get("cx")) / 12700, int(extent.get("cy")) / 12700
        if shape.find(wps + "spPr/" + a + "xfrm").get("rot") == "5400000":  # a quarter about its middle
            x, y, width, height = x + (width - height) / 2, y + (height - width) / 2, height, width
        found.append({"kind": shape.find(".//" + a + "prstGeom").get("prst"), "x": x, "y": y,
                      "width": width, "height": height,
                      "behind": anchor.get("behindDoc") == "1", "order": int(anchor.get("relativeHeight")),
                      "fill": fill.get("val") if fill is not None else "",
                      "line": line_color.get("val") if line_color is not None else "",
                      "lineWidth": int(line.get("w", "0")) / 12700 if line is not None else 0})
    return found


def read_docx(path):
    import docx
    document = docx.Document(path)
    body = document.element.body
    out = {"paragraphs": [], "tables": [], "text": [], "flow": [], "sections": len(document.sections)}
    drawing = "{http://schemas.openxmlformats.org/wordprocessingml/2006/main}drawing"
    for child in body:
        if child.tag == W + "p":
            out["paragraphs"].append(paragraph(child, document.part))
            out["text"].append(out["paragraphs"][-1]["text"])
            out["flow"] += ["[picture]"] * len(child.findall(".//" + drawing)) + [out["text"][-1]]
        elif child.tag == W + "tbl":
            out["tables"].append(table(child))
            out["text"] += [cell["text"] for row in out["tables"][-1] for cell in row]
            out["flow"] += [cell["text"] for row in out["tables"][-1] for cell in row]
    # python-docx's own view of the tables: merged cells repeat the cell they belong to
    out["docxTables"] = [[[c.text for c in row.cells] for row in t.rows] for t in document.tables]
    section = document.sections[0]
    out["header"] = [paragraph(p._p, section.header.part) for p in section.header.paragraphs] \
        if not section.header.is_linked_to_previous else []
    out["footer"] = [paragraph(p._p, section.footer.part) for p in section.footer.paragraphs] \
        if not section.footer.is_linked_to_previous else []
    out["pictures"] = [{"width": s.width.pt if s.width else 0, "height": s.height.pt if s.height else 0}
                       for s in document.inline_shapes]
    out["anchored"] = len(body.findall(".//{http://schemas.openxmlformats.org/drawingml/2006/"
                                       "wordprocessingDrawing}anchor"))
    out["shapes"] = shapes(body)
    out["media"] = sorted(r.target_ref for r in document.part.rels.values() if "image" in r.reltype)
    out["pageWidth"] = section.page_width.pt
    out["pageHeight"] = section.page_height.pt
    numbering = []
    try:
        for a in document.part.numbering_part.element.findall(W + "abstractNum"):
            lvl = a.find(W + "lvl")
            numbering.append({"format": lvl.find(W + "numFmt").get(W + "val"),
                              "start": int(lvl.find(W + "start").get(W + "val"))})
    except NotImplementedError:
        pass
    out["numbering"] = numbering
    fonts = []
    with zipfile.ZipFile(path) as z:
        for f in ET.fromstring(z.read("word/fontTable.xml")).findall(W + "font"):
            alt = f.find(W + "altName")
            fonts.append({"name": f.get(W + "name"), "family": f.find(W + "family").get(W + "val"),
                          "alternative": alt.get(W + "val") if alt is not None else ""})
    out["fonts"] = fonts
    return out


def read_xlsx(path):
    import openpyxl
    book = openpyxl.load_workbook(path)
    sheets = []
    for ws in book.worksheets:
        cells = []
        for row in ws.iter_rows():
            for c in row:
                if c.value is None:
                    continue
                cells.append({"row": c.row - 1, "column": c.column - 1,
                              "number": isinstance(c.value, (int, float)),
                              "value": c.value, "format": c.number_format, "bold": bool(c.font.b)})
        merged = [[m.min_row - 1, m.max_row - 1, m.min_col - 1, m.max_col - 1] for m in ws.merged_cells.ranges]
        widths = {k: v.width for k, v in ws.column_dimensions.items() if v.width}
        sheets.append({"name": ws.title, "cells": cells, "merged": merged, "widths": widths,
                       "maxRow": ws.max_row, "maxColumn": ws.max_column})
    return {"sheets": sheets}


def main():
    path = sys.argv[1]
    out = {"malformed": malformed_parts(path)}
    out.update(read_docx(path) if path.endswith(".docx") else read_xlsx(path))
    json.dump(out, sys.stdout)


main()
