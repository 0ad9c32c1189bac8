#!/usr/bin/env python3
"""Builds the robustness corpus: real PDF files copied from the system's documentation, the
same files made broken on purpose, and small hostile files written from scratch.

usage: make_corpus.py OUT_DIR MAX_REAL [SOURCE_DIR...]
"""
import gzip
import os
import random
import re
import shutil
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from pdf_objects import pdf_from_objects  # noqa: E402


def stream(data, extra=b"", compress=True):
    if compress:
        data = zlib.compress(data)
        extra += b" /Filter /FlateDecode"
    return b"<< /Length %d %s >>\nstream\n" % (len(data), extra) + data + b"\nendstream"


def one_page(content, resources=b"", more=()):
    return pdf_from_objects([
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << %s >> >>"
        % resources,
        stream(content),
    ] + list(more))


def image_pdf(width, height, bpc, colorspace, samples, extra=b"", smask=None):
    """A page drawing one image (object 5), optionally with a soft mask (object 6)."""
    more = [stream(samples, b"/Type /XObject /Subtype /Image /Width %d /Height %d /BitsPerComponent %d "
                            b"/ColorSpace %s %s%s" % (width, height, bpc, colorspace, extra,
                                                     b" /SMask 6 0 R" if smask else b""))]
    if smask:
        more.append(stream(smask, b"/Type /XObject /Subtype /Image /Width %d /Height %d "
                                  b"/BitsPerComponent 8 /ColorSpace /DeviceGray" % (width, height)))
    return one_page(b"q 400 0 0 300 100 300 cm /Im Do Q", b"/XObject << /Im 5 0 R >>", more)


def noise(n, seed):
    rng = random.Random(seed)
    return bytes(rng.getrandbits(8) for _ in range(n))


def odd_images():
    w, h = 97, 61
    files = {}
    files["img-gray-1bit"] = image_pdf(w, h, 1, b"/DeviceGray", noise((w + 7) // 8 * h, 1))
    files["img-gray-2bit"] = image_pdf(w, h, 2, b"/DeviceGray", noise((w * 2 + 7) // 8 * h, 2))
    files["img-gray-4bit-decode"] = image_pdf(w, h, 4, b"/DeviceGray", noise((w * 4 + 7) // 8 * h, 3),
                                              b"/Decode [1 0]")
    files["img-rgb-16bit"] = image_pdf(w, h, 16, b"/DeviceRGB", noise(w * h * 6, 4))
    files["img-gray-smask"] = image_pdf(w, h, 8, b"/DeviceGray", noise(w * h, 5), smask=noise(w * h, 6))
    files["img-rgb-smask"] = image_pdf(w, h, 8, b"/DeviceRGB", noise(w * h * 3, 7), smask=noise(w * h, 8))
    files["img-cmyk"] = image_pdf(w, h, 8, b"/DeviceCMYK", noise(w * h * 4, 9))
    files["img-indexed"] = image_pdf(w, h, 8, b"[/Indexed /DeviceRGB 255 <%s>]" % noise(768, 10).hex().encode(),
                                     noise(w * h, 11))
    files["img-indexed-smask"] = image_pdf(w, h, 4, b"[/Indexed /DeviceRGB 15 <%s>]" % noise(48, 12).hex().encode(),
                                           noise((w * 4 + 7) // 8 * h, 13), smask=noise(w * h, 14))
    files["img-lab"] = image_pdf(w, h, 8, b"[/Lab << /WhitePoint [0.95 1 1.09] /Range [-100 100 -100 100] >>]",
                                 noise(w * h * 3, 15))
    files["img-separation"] = image_pdf(
        w, h, 8, b"[/Separation /Spot /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 1 0 0] /N 1 >>]",
        noise(w * h, 16))
    files["img-devicen-smask"] = image_pdf(
        w, h, 8, b"[/DeviceN [/A /B] /DeviceRGB << /FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1] /Length 13 >>\nstream\n{ 0 exch }\nendstream]",
        noise(w * h * 2, 17), smask=noise(w * h, 18))
    files["img-stencil"] = one_page(b"1 0 0 rg q 400 0 0 300 100 300 cm BI /W 97 /H 61 /IM true /BPC 1 ID "
                                    + noise(13 * 61, 19) + b" EI Q")
    files["img-wrong-size"] = image_pdf(w, h, 8, b"/DeviceRGB", noise(100, 20))
    files["img-huge-declared"] = image_pdf(60000, 60000, 8, b"/DeviceRGB", noise(1000, 21))
    return files


def hostile():
    files = {}
    # A page tree that claims far more pages than it has.
    files["count-2g"] = pdf_from_objects([
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 2147483647 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
        stream(b"0 0 1 rg 100 100 200 200 re f"),
    ])
    # Forms nested 40 deep, each drawn twice: 2^40 paths from a few kB.
    objs = [b"<< /Type /Catalog /Pages 2 0 R >>",
            b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
            b"/Resources << /XObject << /X 5 0 R >> >> >>",
            stream(b"/X Do")]
    for level in range(40):
        me = len(objs) + 1
        if level == 39:
            objs.append(stream(b"0 0 m 10 0 l 5 8 l f", b"/Type /XObject /Subtype /Form /BBox [0 0 612 792]"))
        else:
            objs.append(stream(b"q 0.9 0 0 0.9 1 1 cm /Y Do Q q 0.8 0 0 0.8 2 3 cm /Y Do Q",
                               b"/Type /XObject /Subtype /Form /BBox [0 0 612 792] "
                               b"/Resources << /XObject << /Y %d 0 R >> >>" % (me + 1)))
    files["forms-deep"] = pdf_from_objects(objs)
    # A 4 GB comment in the content stream, flate-compressed twice: one token, no abort check.
    inner = zlib.compressobj(9)
    chunk = b"a" * (1 << 20)
    parts = [inner.compress(b"%")]
    for _ in range(4096):
        parts.append(inner.compress(chunk))
    parts += [inner.compress(b"\n"), inner.flush()]
    packed = zlib.compress(b"".join(parts), 9)
    files["comment-4g"] = pdf_from_objects([
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
        b"<< /Length %d /Filter [/FlateDecode /FlateDecode] >>\nstream\n" % len(packed) + packed + b"\nendstream",
    ])
    # A flate bomb as an image: 30000 x 7500 grey (225 MB) from a few hundred kB.
    bomb = zlib.compress(bytes(30000 * 7500), 9)
    files["image-bomb"] = one_page(b"q 500 0 0 500 50 50 cm /Im Do Q", b"/XObject << /Im 5 0 R >>",
                                   [b"<< /Length %d /Type /XObject /Subtype /Image /Width 30000 /Height 7500 "
                                    b"/BitsPerComponent 8 /ColorSpace /DeviceGray /Filter /FlateDecode >>\nstream\n"
                                    % len(bomb) + bomb + b"\nendstream"])
    # A page that is its own parent, a kid that is not a dictionary, a missing object.
    files["tree-broken"] = pdf_from_objects([
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [2 0 R 3 0 R 99 0 R (text) 3 0 R] /Count 5 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
        stream(b"BT /F1 12 Tf 72 700 Td (Hello) Tj ET"),
    ])
    return files


def broken_versions(name, data, rng):
    out = {}
    for pct in (10, 50, 90):
        out["%s.cut%d" % (name, pct)] = data[: len(data) * pct // 100]
    flipped = bytearray(data)
    for _ in range(max(8, len(data) // 5000)):
        i = rng.randrange(len(flipped))
        flipped[i] ^= 1 << rng.randrange(8)
    out[name + ".flipped"] = bytes(flipped)
    # Every cross-reference offset off by 7 bytes.
    out[name + ".xref-off"] = re.sub(rb"(?m)^(\d{10}) (\d{5}) n",
                                     lambda m: b"%010d %s n" % (int(m.group(1)) + 7, m.group(2)), data)
    out[name + ".count-bogus"] = re.sub(rb"/Count\s+\d+", b"/Count 99999999", data, count=1)
    return out


def main():
    out_dir, max_real = sys.argv[1], int(sys.argv[2])
    sources = sys.argv[3:] or ["/usr/share/doc", "/usr/share"]
    os.makedirs(out_dir, exist_ok=True)
    seen, real = set(), []
    for root_dir in sources:
        for root, _, names in os.walk(root_dir):
            for n in sorted(names):
                if n.lower().endswith((".pdf", ".pdf.gz")):
                    p = os.path.realpath(os.path.join(root, n))
                    if p not in seen and os.path.isfile(p):
                        seen.add(p)
                        real.append(p)
    real.sort()
    rng = random.Random(20261214)
    rng.shuffle(real)
    real = real[:max_real]
    written = 0
    for i, p in enumerate(real):
        data = gzip.open(p).read() if p.endswith(".gz") else open(p, "rb").read()
        if not data.startswith(b"%PDF"):
            continue
        name = "real%03d-%s" % (i, re.sub(r"[^A-Za-z0-9._-]", "_", os.path.basename(p).replace(".gz", ""))[:40])
        open(os.path.join(out_dir, name), "wb").write(data)
        written += 1
        # Broken copies of the smaller files (keeps the run short).
        if len(data) < 2_000_000 and i % 3 == 0:
            for bname, bdata in broken_versions(name, data, rng).items():
                open(os.path.join(out_dir, bname + ".pdf"), "wb").write(bdata)
                written += 1
    for name, data in list(odd_images().items()) + list(hostile().items()):
        open(os.path.join(out_dir, "made-" + name + ".pdf"), "wb").write(data)
        written += 1
    print(written)


if __name__ == "__main__":
    main()
