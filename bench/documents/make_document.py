#!/usr/bin/env python3
"""Writes a long HTML text (the licence texts shipped with Debian, as headings and paragraphs)
that `mutool convert` lays out into a real multi-page text PDF."""
import html
import re
import sys
from pathlib import Path

SOURCES = ["GPL-3", "LGPL-2.1", "GFDL-1.3", "Apache-2.0", "MPL-2.0", "GPL-2", "LGPL-3", "GFDL-1.2",
           "Artistic", "MPL-1.1", "GPL-1", "LGPL-2"]


def paragraphs(text):
    for block in re.split(r"\n\s*\n", text):
        words = " ".join(block.split())
        if words:
            yield words


def main(out_path):
    parts = ["<html><head><style>body{font-family:serif;font-size:11pt} "
             "h1{font-size:18pt} h2{font-size:14pt}</style></head><body>"]
    for name in SOURCES:
        path = Path("/usr/share/common-licenses") / name
        if not path.exists():
            continue
        parts.append("<h1>%s</h1>" % html.escape(name))
        for p in paragraphs(path.read_text(encoding="utf-8", errors="replace")):
            if len(p) < 60 and p.upper() == p:
                parts.append("<h2>%s</h2>" % html.escape(p))
            else:
                parts.append("<p>%s</p>" % html.escape(p))
    parts.append("</body></html>")
    Path(out_path).write_text("\n".join(parts), encoding="utf-8")


if __name__ == "__main__":
    main(sys.argv[1])
