#!/usr/bin/env python3
"""Prints the version resource of a Windows program, read the way Windows finds it: through
the resource directory of the .rsrc data to the first RT_VERSION entry.

    pe_version.py PROGRAM.exe

Output, one line: the fixed file version, the fixed product version, then the FileVersion and
ProductVersion strings, e.g. "0.1.0.0 0.1.0.0 0.1.0.0 0.1.0.0". Exits 1 when there is none.
"""

import struct
import sys

RT_VERSION = 16


def fail(message):
    sys.exit(f"pe_version: {message}")


def read_pe(data):
    if data[:2] != b"MZ":
        fail("not a Windows program")
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        fail("no PE header")
    sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    directories = optional + (96 if magic == 0x10B else 112)
    resource_rva, resource_size = struct.unpack_from("<II", data, directories + 2 * 8)
    if resource_size == 0:
        fail("no resources")
    table = optional + optional_size
    spans = []
    for i in range(sections):
        size, rva, raw_size, raw_at = struct.unpack_from("<IIII", data, table + i * 40 + 8)
        spans.append((rva, max(size, raw_size), raw_at))

    def at(rva):
        for start, size, raw_at in spans:
            if start <= rva < start + size:
                return raw_at + rva - start
        fail(f"address {rva:#x} lies in no section")

    return at, at(resource_rva)


def entries(data, base, offset):
    named, numbered = struct.unpack_from("<12xHH", data, base + offset)
    for i in range(named + numbered):
        yield struct.unpack_from("<II", data, base + offset + 16 + i * 8)


def version_block(data):
    at, base = read_pe(data)
    offset = None
    for ident, target in entries(data, base, 0):
        if ident == RT_VERSION:
            offset = target
    if offset is None:
        fail("no version resource")
    # Type, then name, then language: take the first at each level.
    while offset & 0x80000000:
        _, offset = next(entries(data, base, offset & 0x7FFFFFFF))
    rva, size = struct.unpack_from("<II", data, base + offset)
    start = at(rva)
    return data[start:start + size]


def utf16_string(block, offset):
    end = offset
    while block[end:end + 2] != b"\0\0":
        end += 2
    return block[offset:end].decode("utf-16-le"), end + 2


def align4(n):
    return (n + 3) & ~3


def parse(block):
    key, after = utf16_string(block, 6)
    if key != "VS_VERSION_INFO":
        fail(f"version resource key is {key!r}")
    fixed = align4(after)
    signature, _, fms, fls, pms, pls = struct.unpack_from("<6I", block, fixed)
    if signature != 0xFEEF04BD:
        fail("no fixed version information")

    def quad(ms, ls):
        return f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}"

    # Walk the children for the String entries of the StringFileInfo tables.
    strings = {}

    def walk(offset, end):
        while offset < end:
            length, value_length, kind = struct.unpack_from("<HHH", block, offset)
            if length == 0:
                return
            name, after = utf16_string(block, offset + 6)
            value_at = align4(after)
            if kind == 1 and value_length:
                strings[name] = block[value_at:value_at + 2 * value_length].decode("utf-16-le").rstrip("\0")
            elif name in ("StringFileInfo",) or (len(name) == 8 and all(c in "0123456789abcdefABCDEF" for c in name)):
                walk(value_at, offset + length)
            offset = align4(offset + length)

    length, value_length, _ = struct.unpack_from("<HHH", block, 0)
    walk(align4(fixed + value_length), length)
    return quad(fms, fls), quad(pms, pls), strings.get("FileVersion", "-"), strings.get("ProductVersion", "-")


def main():
    if len(sys.argv) != 2:
        fail("usage: pe_version.py PROGRAM.exe")
    with open(sys.argv[1], "rb") as f:
        print(" ".join(parse(version_block(f.read()))))


if __name__ == "__main__":
    main()
