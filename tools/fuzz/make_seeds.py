#!/usr/bin/env python3
"""Writes the fuzz targets' starting corpus into tests/fuzz/corpus/. The seeds follow each
target's input layout (see the comments at the top of tests/fuzz/fuzz_*.cpp)."""
import os
import struct

ROOT = os.path.join(os.path.dirname(__file__), "..", "..", "tests", "fuzz", "corpus")


def write(target, name, data):
    with open(os.path.join(ROOT, target, name), "wb") as f:
        f.write(data)


def db_params(sparse, max_count, min_level, max_level, excluded=b""):
    return struct.pack("<BHhhB", 1 if sparse else 0, max_count, min_level, max_level, len(excluded)) + excluded


def record(deleted=0, in_use=1, name=b"Alpha", gender=0, job=0, gold=0, level=10, attack=0, magic=0, taoism=0,
           progress=0, reputation=0, gold_extra=0, pk=0, apprentices=0, literary=0, escort=0, robbery=0, name_len=None):
    return struct.pack("<BBBB", deleted, in_use, len(name) if name_len is None else name_len, len(name)) + name + \
        struct.pack("<BBIHIIIIIIIHIII", gender, job, gold, level, attack << 16, magic << 16, taoism << 16, progress,
                    reputation, gold_extra, pk, apprentices, literary, escort, robbery)


# Database: raw small files, and described records.
header = bytes(104) + struct.pack("<i", 5) + bytes(16)
write("database", "header-only", db_params(False, 20, 1, 150) + header)
write("database", "short-header", db_params(False, 20, 1, 150) + header[:60])
people = record(name=b"\xd5\xc5\xc8\xfd", level=45, attack=300, pk=7, gold=123456, gold_extra=7000) + \
    record(name=b"ZHANG", job=1, level=40, progress=1234567, apprentices=3) + \
    record(name=b"0123456789abcdef", job=2, level=150, literary=5, escort=6, robbery=7, reputation=8) + \
    record(deleted=1, name=b"gone") + record(in_use=0, name=b"empty") + record(name=b"x" * 30, name_len=255, job=3)
write("database", "records", db_params(True, 20, 1, 150, b"zhang") + struct.pack("<iH", 6, 0) + people)
write("database", "records-count-3-tail", db_params(True, 2, 0, 32767) + struct.pack("<iH", 9, 20000) + people)
write("database", "negative-count", db_params(True, 0, 5, 1) + struct.pack("<iH", -1, 0) + people)
ties = b"".join(record(name=bytes([65 + i]), level=10) for i in range(12))
write("database", "ties", db_params(True, 10, 1, 150) + struct.pack("<iH", 12, 0) + ties)
wide = record(name=b"W", level=65535, attack=65535, pk=0xFFFFFFFF, gold=0xFFFFFFFF, gold_extra=20001)
write("database", "wide-keys", db_params(True, 2000, -5, 32767) + struct.pack("<iH", 2, 0) + wide + wide)

# Settings: split byte, file, then operations (kind, section, key, value length, value).
def settings(text, ops):
    return bytes([len(text) % 256]) + text + b"".join(ops)

setup = b"; note\r\n[Setup]\r\nMinLevel=1\r\nmaxlevel = 150\r\n\r\n[Names]\r\nabc=\r\n\xd5\xc5\xc8\xfd=\r\n"
write("settings", "typical", settings(setup, [b"\x01\x00\x00\x02-3", b"\x00\x01\x00\x00", b"\x02\x01\x05\x00"]))
write("settings", "empty", settings(b"", [b"\x01\x00\x02\x011", b"\x01\x00\x03\x010"]))
write("settings", "odd-lines", settings(b"[Setup\nMinLevel\n=5\n[Names]x\r\n;[Setup]\n", [b"\x01\x00\x00\x0299"]))

# Messages: kind 0 wParam, kind 1 notice, kind 2 ranking entry.
write("messages", "close-and-noise", b"\x00" + struct.pack("<I", 0x07D00000) + b"\x00" + struct.pack("<I", 0x000007D0) +
      b"\x00" + struct.pack("<I", 0x07D10009))
write("messages", "notices", b"\x01\xe8\x03\x06658220" + b"\x01\xe9\x03\x15" + "排行榜插件正在启动...".encode("gbk"))
write("messages", "entries", b"\x02\x04\x03abc" + struct.pack("<I", 30000045) + b"\x00\x01" + struct.pack("<I", 300) +
      b"\x02\x04\x10" + b"0123456789abcdef" + struct.pack("<I", 5) + b"\x01\x00" + struct.pack("<I", 1))
