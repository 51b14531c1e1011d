#!/usr/bin/env python3
"""Cuts the test excerpts of tests/data/ out of whole public-domain novels.

Run once by hand, with the folder of whole novels as the argument; the tests
read only what this writes. Each excerpt is a list of whole lines of its
source, byte for byte: a head of the book and, where the head lacks it, the
line that shows a fault the tests guard against.
"""
import pathlib
import sys

# file: (lines kept, counted from 0, end exclusive)
EXCERPTS = {
    # GBK with a user-defined code (line 780) and indented headings, 第一回
    # to 第五回, with the body line "第四回中既将…" that is no heading.
    "gbk-simplified/红楼梦.txt": [(0, 1170)],
    # GBK: a contents block of 100 headings (one holds user-defined codes),
    # then 第一回 to 第四回, paragraphs as single long lines.
    "gbk-simplified/西游记.txt": [(0, 291)],
    # Big5: headings indented with U+3000, a Big5-HKSCS character (line 73),
    # and the one pair no character has (90 7A), from line 733 of the book.
    "big5-traditional/西遊記.txt": [(0, 200), (732, 733)],
    # UTF-8, CR LF: 第一回 to 第三回, one private-use character (line 145).
    "utf8-crlf-simplified/西游记.txt": [(0, 264)],
    # UTF-8 Traditional, hard-wrapped, bare headings (第三回), and the body
    # line "第四回中既將…".
    "utf8-traditional-gutenberg/24264-0.txt": [(0, 1218)],
    # UTF-16LE with a byte-order mark.
    "encdet-unicode-lipsum/wikipedia_mars/chinese.utf16.txt": None,
    # UTF-8 with a byte-order mark, CR LF: whole.
    "fragment-utf8-bom/水滸傳.txt": None,
    # Tiny detection samples: whole.
    "encdet-uchardet/zh/big5.txt": None,
    "encdet-uchardet/zh/euc-tw.txt": None,
    "encdet-uchardet/zh/gb18030.txt": None,
    "encdet-uchardet/zh/utf-8.txt": None,
}

UTF16_BYTES = 60000  # whole UTF-16 lines up to about this many bytes


def cut(data: bytes, ranges):
    lines = data.split(b"\n")
    kept = []
    for start, end in ranges:
        kept.extend(lines[start:end])
    return b"\n".join(kept) + b"\n"


def cut_utf16(data: bytes) -> bytes:
    end = UTF16_BYTES
    while data[end : end + 2] != b"\n\x00":
        end += 2
    return data[: end + 2]


def main():
    source = pathlib.Path(sys.argv[1])
    here = pathlib.Path(__file__).resolve().parent
    for name, ranges in EXCERPTS.items():
        data = (source / name).read_bytes()
        if name.endswith(".utf16.txt"):
            out = cut_utf16(data)
        elif ranges is None:
            out = data
        else:
            out = cut(data, ranges)
        target = here / name
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_bytes(out)
        print(f"{len(out):>8}  {name}")


if __name__ == "__main__":
    main()
