#!/usr/bin/env python3
"""Writes code_page_tables.h: the characters of bytes 0x80 to 0xFF in each
code page Keldrave reads, as glibc's iconv converts them.

Run from anywhere, on a machine with glibc's iconv command:

    python3 src/text/make_code_page_tables.py > src/text/code_page_tables.h

The tables are kept in the repository so that the library needs no iconv
where it is built or run (Windows, the browser); a test compares them with
iconv byte by byte wherever iconv is there.
"""

import subprocess
import sys

# The code pages, in the order of the enumeration, by number, with the name
# iconv knows each by and what it is for.
PAGES = [
    (437, "CP437", "DOS, United States and Western Europe"),
    (737, "CP737", "DOS, Greek"),
    (850, "CP850", "DOS, Western Europe (Latin-1)"),
    (852, "CP852", "DOS, Central Europe (Latin-2)"),
    (857, "CP857", "DOS, Turkish"),
    (860, "CP860", "DOS, Portuguese"),
    (861, "CP861", "DOS, Icelandic"),
    (863, "CP863", "DOS, Canadian French"),
    (865, "CP865", "DOS, Nordic"),
    (866, "CP866", "DOS, Cyrillic (Russian)"),
    (1250, "CP1250", "Windows, Central Europe"),
    (1251, "CP1251", "Windows, Cyrillic"),
    (1252, "CP1252", "Windows, Western Europe"),
]

REPLACEMENT = 0xFFFD


def code_point(iconv_name, byte):
    """The character of one byte, or REPLACEMENT where iconv has none."""
    done = subprocess.run(["iconv", "-f", iconv_name, "-t", "UTF-32BE"], input=bytes([byte]),
                          capture_output=True, check=False)
    if done.returncode != 0 or len(done.stdout) != 4:
        return REPLACEMENT
    return int.from_bytes(done.stdout, "big")


def main():
    out = sys.stdout
    out.write("// The characters of bytes 0x80 to 0xFF in each code page Keldrave reads,\n")
    out.write("// as glibc's iconv converts them; 0xFFFD where the page has none.\n")
    out.write("// Written by make_code_page_tables.py beside this file: change the\n")
    out.write("// script, not the tables.\n")
    out.write("#pragma once\n\n#include <array>\n\n")
    out.write('#include "keldrave/code_page.h"\n\n')
    out.write("namespace keldrave {\n\n")
    out.write("using page_characters = std::array<char32_t, 128>;\n\n")
    out.write("struct code_page_row {\n")
    out.write("    code_page page;\n")
    out.write("    page_characters characters;  // of bytes 0x80 to 0xFF, in order\n")
    out.write("};\n\n")
    out.write("// One row per code page, in the order of the enumeration.\n")
    out.write(f"inline constexpr std::array<code_page_row, {len(PAGES)}> CODE_PAGES{{{{\n")
    for number, name, what in PAGES:
        out.write(f"    // {number}: {what}\n")
        out.write(f"    {{code_page::cp{number}, {{{{\n")
        points = [code_point(name, byte) for byte in range(0x80, 0x100)]
        for row in range(0, 128, 8):
            cells = ", ".join(f"0x{p:04X}" for p in points[row:row + 8])
            out.write(f"        {cells},  // {0x80 + row:02X}\n")
        out.write("    }}},\n")
    out.write("}};\n\n")
    out.write("}  // namespace keldrave\n")


if __name__ == "__main__":
    main()
