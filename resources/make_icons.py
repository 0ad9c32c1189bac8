#!/usr/bin/env python3
"""Writes the product's SVG artwork into resources/icons/ (one flat style: soft gradients,
1-pixel outlines, 32-unit grid). Run again after changing a shape; the SVGs are committed."""
import os

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "icons")

def svg(body, size=32, defs=""):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}" '
            f'viewBox="0 0 {size} {size}">\n<defs>{GRADS}{defs}</defs>\n{body}\n</svg>\n')

def grad(gid, top, bottom):
    return (f'<linearGradient id="{gid}" x1="0" y1="0" x2="0" y2="1">'
            f'<stop offset="0" stop-color="{top}"/><stop offset="1" stop-color="{bottom}"/></linearGradient>')

GRADS = "".join([
    grad("page", "#ffffff", "#e8eef7"), grad("blue", "#5b8fd9", "#2b579a"),
    grad("green", "#5cc46b", "#2e8b3d"), grad("red", "#f06b5d", "#c0392b"),
    grad("amber", "#ffd36b", "#e9a21a"), grad("purple", "#a77ad8", "#6c3fb0"),
    grad("teal", "#4cc3c0", "#177e7b"), grad("orange", "#ffa04d", "#d9621a"),
    grad("slate", "#8a9bb5", "#4d5e78"), grad("excel", "#4fbf7a", "#1e7a45"),
    grad("word", "#4f8be0", "#1f4f9c"),
])

def page(x=6, y=2, w=18, h=24, fold=6):
    return (f'<path d="M{x+.5} {y+.5}h{w-fold}l{fold} {fold}v{h-fold}h-{w}z" fill="url(#page)" stroke="#7d8ca3"/>'
            f'<path d="M{x+w-fold+.5} {y+.5}v{fold}h{fold}" fill="#d5deeb" stroke="#7d8ca3" stroke-linejoin="round"/>'
            f'<path d="M{x+4} {y+10}h{w-8}M{x+4} {y+14}h{w-8}M{x+4} {y+18}h{w-10}" stroke="#b7c4d8" stroke-width="1.5"/>')

def folder(fill="amber", x=2, y=6, w=26, h=20):
    return (f'<path d="M{x+.5} {y+2.5}a2 2 0 0 1 2-2h6l3 3h11a2 2 0 0 1 2 2v{h-5}a2 2 0 0 1-2 2h-20a2 2 0 0 1-2-2z" '
            f'fill="url(#{fill})" stroke="#b07a10"/>'
            f'<path d="M{x+.5} {y+8.5}h{w-1}" stroke="#fff3cf" stroke-opacity=".8"/>')

def badge(colour, glyph, cx=24, cy=24, r=7):
    return f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="url(#{colour})" stroke="#ffffff" stroke-width="1.5"/>' + glyph

def plus(cx=24, cy=24):
    return f'<path d="M{cx-3.5} {cy}h7M{cx} {cy-3.5}v7" stroke="#fff" stroke-width="2.2" stroke-linecap="round"/>'

def minus(cx=24, cy=24):
    return f'<path d="M{cx-3.5} {cy}h7" stroke="#fff" stroke-width="2.2" stroke-linecap="round"/>'

def cross(cx=24, cy=24, d=3):
    return (f'<path d="M{cx-d} {cy-d}l{2*d} {2*d}M{cx+d} {cy-d}l-{2*d} {2*d}" stroke="#fff" '
            f'stroke-width="2.2" stroke-linecap="round"/>')

def label(colour, text, size=8, y=17, x=2, w=20):
    return (f'<rect x="{x+.5}" y="{y+.5}" width="{w}" height="11" rx="2" fill="url(#{colour})" stroke="#ffffff"/>'
            f'<text x="{x+w/2+.5}" y="{y+9}" font-family="DejaVu Sans, Arial, sans-serif" font-weight="bold" '
            f'font-size="{size}" text-anchor="middle" fill="#fff">{text}</text>')

def arrow_up(colour="blue"):
    return (f'<path d="M16 3.5l10 11h-6v13h-8v-13h-6z" fill="url(#{colour})" stroke="#1f3f73" '
            f'stroke-linejoin="round"/>')

icons = {
    "add-files": page() + badge("green", plus()),
    "add-folder": folder() + badge("green", plus()),
    "paste": ('<rect x="5.5" y="4.5" width="21" height="25" rx="2.5" fill="url(#amber)" stroke="#9b6a12"/>'
              '<rect x="9.5" y="8.5" width="13" height="18" fill="url(#page)" stroke="#7d8ca3"/>'
              '<rect x="11.5" y="2.5" width="9" height="5" rx="1.5" fill="url(#slate)" stroke="#3d4a5e"/>'
              '<path d="M12 13h8M12 16.5h8M12 20h5" stroke="#b7c4d8" stroke-width="1.5"/>'),
    "move-up": arrow_up(),
    "move-down": f'<g transform="rotate(180 16 16)">{arrow_up()}</g>',
    "remove": page() + badge("red", minus()),
    "remove-all": page(9, 2, 17, 22) + page(4, 6, 17, 22) + badge("red", cross()),
    "source-folder": folder() + ('<circle cx="21" cy="20" r="5" fill="#ffffff" fill-opacity=".85" stroke="#2b579a" stroke-width="2"/>'
                                 '<path d="M24.5 23.5l4.5 4.5" stroke="#2b579a" stroke-width="3" stroke-linecap="round"/>'),
    "output-folder": folder() + badge("blue", '<path d="M20.5 24h6.5M24 20.5l3.5 3.5-3.5 3.5" stroke="#fff" stroke-width="2" '
                                                'fill="none" stroke-linecap="round" stroke-linejoin="round"/>'),
    "options": ('<g transform="translate(16 16)">'
                + "".join(f'<rect x="-2.6" y="-14" width="5.2" height="7" rx="1" fill="url(#slate)" stroke="#3d4a5e" transform="rotate({a})"/>'
                          for a in range(0, 360, 45))
                + '<circle r="10" fill="url(#slate)" stroke="#3d4a5e"/><circle r="4.2" fill="#ffffff" stroke="#3d4a5e"/></g>'),
    "to-word": page() + label("word", "W", 9),
    "to-excel": page() + label("excel", "X", 9),
    "to-html": page() + label("orange", "&lt;/&gt;", 8),
    "to-image": page() + ('<rect x="2.5" y="15.5" width="20" height="13" rx="2" fill="url(#purple)" stroke="#ffffff"/>'
                          '<path d="M5 26l5-6 3.5 4 2.5-2.5 4.5 4.5z" fill="#fff"/><circle cx="17.5" cy="19.5" r="1.8" fill="#ffe07a"/>'),
    "to-tiff": page(10, 1, 16, 21) + page(6, 4, 17, 23) + label("teal", "TIF", 7),
    "convert": page(8, 5, 16, 21) + ('<path d="M4 13a12 12 0 0 1 20-8" fill="none" stroke="#2e8b3d" stroke-width="3" stroke-linecap="round"/>'
                                     '<path d="M26 1.5v7h-7z" fill="#2e8b3d"/>'
                                     '<path d="M28 19a12 12 0 0 1-20 8" fill="none" stroke="#2b579a" stroke-width="3" stroke-linecap="round"/>'
                                     '<path d="M6 30.5v-7h7z" fill="#2b579a"/>'),
    "help": ('<circle cx="16" cy="16" r="13.5" fill="url(#blue)" stroke="#1f3f73"/>'
             '<path d="M11.5 12.5a4.5 4.5 0 1 1 6.5 4c-1.5.8-2 1.6-2 3.2" fill="none" stroke="#fff" stroke-width="3" stroke-linecap="round"/>'
             '<circle cx="16" cy="24.2" r="1.9" fill="#fff"/>'),
    "about": ('<circle cx="16" cy="16" r="13.5" fill="url(#blue)" stroke="#1f3f73"/>'
              '<circle cx="16" cy="9.5" r="2.2" fill="#fff"/><path d="M16 14v10" stroke="#fff" stroke-width="3.6" stroke-linecap="round"/>'),
    "home-page": ('<path d="M4 15.5l12-11 12 11" fill="none" stroke="#a33a2e" stroke-width="3" stroke-linecap="round" stroke-linejoin="round"/>'
                  '<path d="M7.5 14.5v13h17v-13l-8.5-7.5z" fill="url(#page)" stroke="#7d8ca3"/>'
                  '<rect x="13.5" y="19.5" width="5" height="8" fill="url(#blue)" stroke="#1f3f73"/>'),
    "updates": ('<path d="M26 16a10 10 0 1 1-3-7.1" fill="none" stroke="url(#green)" stroke-width="4" stroke-linecap="round"/>'
                '<path d="M28.5 3.5v9h-9z" fill="#2e8b3d"/>'),
    "support": ('<path d="M4.5 6.5a3 3 0 0 1 3-3h17a3 3 0 0 1 3 3v12a3 3 0 0 1-3 3h-10l-6 6v-6h-1a3 3 0 0 1-3-3z" '
                'fill="url(#blue)" stroke="#1f3f73" stroke-linejoin="round"/>'
                '<circle cx="10.5" cy="12.5" r="1.8" fill="#fff"/><circle cx="16" cy="12.5" r="1.8" fill="#fff"/>'
                '<circle cx="21.5" cy="12.5" r="1.8" fill="#fff"/>'),
    "more-tools": ('<rect x="3.5" y="3.5" width="11" height="11" rx="2.5" fill="url(#blue)" stroke="#1f3f73"/>'
                   '<rect x="17.5" y="3.5" width="11" height="11" rx="2.5" fill="url(#green)" stroke="#1f6b2a"/>'
                   '<rect x="3.5" y="17.5" width="11" height="11" rx="2.5" fill="url(#amber)" stroke="#9b6a12"/>'
                   '<rect x="17.5" y="17.5" width="11" height="11" rx="2.5" fill="url(#purple)" stroke="#4d2a85"/>'),
}

status = {
    "status-waiting": ('<circle cx="10" cy="10" r="8.5" fill="url(#page)" stroke="#7d8ca3"/>'
                       '<path d="M10 5v5.5l3.5 2" fill="none" stroke="#2b579a" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"/>'),
    "status-converted": ('<circle cx="10" cy="10" r="8.5" fill="url(#green)" stroke="#1f6b2a"/>'
                         '<path d="M5.8 10.3l2.9 2.9 5.5-6" fill="none" stroke="#fff" stroke-width="2.2" stroke-linecap="round" stroke-linejoin="round"/>'),
    "status-failed": ('<circle cx="10" cy="10" r="8.5" fill="url(#red)" stroke="#8e2a20"/>'
                      '<path d="M7 7l6 6M13 7l-6 6" stroke="#fff" stroke-width="2.2" stroke-linecap="round"/>'),
}

app = ('<g transform="scale(2)">'
       + page(9, 2, 18, 24) + page(4, 5, 19, 25)
       + '<rect x="1.5" y="15.5" width="17" height="10" rx="2" fill="url(#red)" stroke="#ffffff"/>'
       + '<text x="10" y="23.3" font-family="DejaVu Sans, Arial, sans-serif" font-weight="bold" font-size="7.5" '
         'text-anchor="middle" fill="#fff">PDF</text>'
       + badge("blue", '<path d="M21 26h6.5M24.5 22.5l3.5 3.5-3.5 3.5" stroke="#fff" stroke-width="2" fill="none" '
                       'stroke-linecap="round" stroke-linejoin="round"/>', 25, 26, 6)
       + '</g>')

os.makedirs(OUT, exist_ok=True)
for name, body in icons.items():
    open(os.path.join(OUT, name + ".svg"), "w").write(svg(body))
for name, body in status.items():
    open(os.path.join(OUT, name + ".svg"), "w").write(svg(body, 20))
open(os.path.join(OUT, "pdfbatch.svg"), "w").write(svg(app, 64))
