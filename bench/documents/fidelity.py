#!/usr/bin/env python3
"""Text fidelity: the share of the reference's words (MuPDF's plain-text output) that appear,
in the same order, in a converted document's text. Usage: fidelity.py REFERENCE.txt OUTPUT
(OUTPUT is .doc (RTF), .docx or .html)."""
import difflib
import html.parser
import re
import sys
import xml.etree.ElementTree as ET
import zipfile


def rtf_text(data):
    out = []
    skip_stack = [False]
    i, n = 0, len(data)
    uc_skip = 0
    while i < n:
        c = data[i]
        if c == "{":
            skip_stack.append(skip_stack[-1])
            i += 1
        elif c == "}":
            if len(skip_stack) > 1:
                skip_stack.pop()
            i += 1
        elif c == "\\":
            m = re.compile(r"\\([a-zA-Z]+)(-?\d+)? ?").match(data, i)
            if m:
                word, arg = m.group(1), m.group(2)
                i = m.end()
                if word in ("fonttbl", "colortbl", "stylesheet", "info", "pict"):
                    skip_stack[-1] = True
                elif skip_stack[-1]:
                    pass
                elif word == "u":
                    v = int(arg)
                    out.append(chr(v + 65536 if v < 0 else v))
                    uc_skip = 1
                elif word in ("par", "line", "sect", "page", "tab", "cell", "row"):
                    out.append("\t" if word in ("tab", "cell") else "\n")
                continue
            nxt = data[i + 1] if i + 1 < n else ""
            if nxt == "*":
                skip_stack[-1] = True
            elif nxt == "'":
                if uc_skip:
                    uc_skip -= 1
                elif not skip_stack[-1]:
                    out.append(bytes.fromhex(data[i + 2:i + 4]).decode("cp1252", "replace"))
                i += 2
            elif nxt in "\\{}" and not skip_stack[-1]:
                out.append(nxt)
            i += 2
        else:
            if c not in "\r\n" and not skip_stack[-1]:
                if uc_skip:
                    uc_skip -= 1
                else:
                    out.append(c)
            i += 1
    # Surrogate pairs written as two \u units.
    return "".join(out).encode("utf-16", "surrogatepass").decode("utf-16", "replace")


class HtmlText(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.parts = []
        self.hidden = 0

    def handle_starttag(self, tag, attrs):
        if tag in ("style", "script", "title"):
            self.hidden += 1
        self.parts.append(" ")

    def handle_endtag(self, tag):
        if tag in ("style", "script", "title"):
            self.hidden -= 1
        self.parts.append(" ")

    def handle_data(self, data):
        if not self.hidden:
            self.parts.append(data)


def docx_text(path):
    """The text of a .docx as a reader shows it: list items with their numbers or bullets."""
    w = "{http://schemas.openxmlformats.org/wordprocessingml/2006/main}"
    package = zipfile.ZipFile(path)
    formats = {}
    if "word/numbering.xml" in package.namelist():
        numbering = ET.fromstring(package.read("word/numbering.xml"))
        abstract = {}
        for a in numbering.findall(w + "abstractNum"):
            lvl = a.find(w + "lvl")
            abstract[a.get(w + "abstractNumId")] = (lvl.find(w + "numFmt").get(w + "val"),
                                                    int(lvl.find(w + "start").get(w + "val")))
        for n in numbering.findall(w + "num"):
            formats[n.get(w + "numId")] = abstract[n.find(w + "abstractNumId").get(w + "val")]
    counters = {}
    out = []
    for node in ET.fromstring(package.read("word/document.xml")).iter():
        if node.tag == w + "t" and node.text:
            out.append(node.text)
        elif node.tag in (w + "tab", w + "br"):
            out.append(" ")
        elif node.tag == w + "p":
            out.append("\n")
        elif node.tag == w + "numId" and node.get(w + "val") in formats:
            kind, start = formats[node.get(w + "val")]
            n = counters.get(node.get(w + "val"), start)
            counters[node.get(w + "val")] = n + 1
            out.append("\u2022 " if kind == "bullet" else "%d. " % n)
    return "".join(out)


def words(text):
    return re.findall(r"\w+(?:[-'.,]\w+)*-?", text)


def in_order_share(reference, ours):
    ours_set = set(ours)
    # A word hyphenated at a line end in the reference counts whole when we wrote it whole,
    # with the hyphen (a compound) or without it (a word split for the line break).
    ref = []
    k = 0
    while k < len(reference):
        w = reference[k]
        if w.endswith("-") and k + 1 < len(reference):
            joined = [j for j in (w[:-1] + reference[k + 1], w + reference[k + 1]) if j in ours_set]
            if joined:
                ref.append(joined[0])
                k += 2
                continue
        ref.append(w)
        k += 1
    # Words in order: the matching blocks of a sequence alignment, taken a chunk at a time
    # (one alignment of the whole text can lock onto passages that repeat far apart).
    found, pos, chunk = 0, 0, 1500
    for start in range(0, len(ref), chunk):
        piece = ref[start:start + chunk]
        window = ours[pos:pos + 2 * chunk + 200]
        matcher = difflib.SequenceMatcher(None, piece, window, autojunk=False)
        blocks = [b for b in matcher.get_matching_blocks() if b.size]
        found += sum(b.size for b in blocks)
        # Go on after the last run of several words: a lone common word matched far ahead
        # would skip the text in between.
        anchors = [b for b in blocks if b.size >= 3] or blocks
        if anchors:
            pos += anchors[-1].b + anchors[-1].size
    return found / max(1, len(ref)), len(ref)


def main():
    reference = open(sys.argv[1], encoding="utf-8", errors="replace").read()
    if sys.argv[2].endswith(".docx"):
        share, count = in_order_share(words(reference), words(docx_text(sys.argv[2])))
        print("%.2f%% of %d words" % (100 * share, count))
        return
    data = open(sys.argv[2], encoding="utf-8", errors="replace").read()
    if sys.argv[2].endswith(".html"):
        p = HtmlText()
        p.feed(data)
        text = "".join(p.parts)
    else:
        text = rtf_text(data)
    share, count = in_order_share(words(reference), words(text))
    print("%.2f%% of %d words" % (100 * share, count))


if __name__ == "__main__":
    main()
