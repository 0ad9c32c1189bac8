#!/usr/bin/env python3
"""Word scores of recognised text against the truth.
share: of the truth's words (as a multiset, any order), the share found in the text.
order: of the words found, the share that stand in the reference's order (longest common
subsequence of the two word sequences over the words both hold).
Usage: score.py TRUTH.txt TEXT.txt [REFERENCE.txt]  -> prints "share order" """
import re
import sys
from collections import Counter


def words(path):
    text = open(path, encoding="utf-8", errors="replace").read()
    # A word broken at a line's end is one word, however a tool writes it.
    text = re.sub(r"(\w)-[ \t]*\n\s*(\w)", r"\1\2", text)
    # Hyphens and dashes split words alike in both; letters and digits only.
    return [w.lower() for w in re.findall(r"[^\W_]+", text)]


def share(truth, got):
    have = Counter(got)
    found = 0
    for w in truth:
        if have[w] > 0:
            have[w] -= 1
            found += 1
    return found / max(1, len(truth))


def lcs(a, b):
    # Hunt-Szymanski would be faster; pages are a few hundred words.
    prev = [0] * (len(b) + 1)
    for x in a:
        cur = [0] * (len(b) + 1)
        for j, y in enumerate(b, 1):
            cur[j] = prev[j - 1] + 1 if x == y else max(prev[j], cur[j - 1])
        prev = cur
    return prev[-1]


def order(reference, got):
    common = Counter(reference) & Counter(got)
    a = [w for w in reference if common[w] > 0]
    b = [w for w in got if common[w] > 0]
    return lcs(a, b) / max(1, min(len(a), len(b)))


def main():
    truth = words(sys.argv[1])
    got = words(sys.argv[2])
    ref = words(sys.argv[3]) if len(sys.argv) > 3 else truth
    print(f"{share(truth, got):.4f} {order(ref, got):.4f}")


if __name__ == "__main__":
    main()
