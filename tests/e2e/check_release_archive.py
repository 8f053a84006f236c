#!/usr/bin/env python3
"""Checks the release archive's own structure: the file list and its order, the checksums,
the Chinese name readable both by Windows' zip folders on a Chinese system and by every
unzipper that knows the Unicode path field, the quick starts as Notepad needs them, and that
they explain every settings key the program reads and every error it can show.

    check_release_archive.py ARCHIVE VERSION SOURCE_ROOT

Prints what it checked; exits 1 at the first fault.
"""

import hashlib
import re
import struct
import sys
import zipfile
import zlib
from pathlib import Path

EXPECTED = [
    "使用说明.txt",
    "README.txt",
    "LICENSE",
    "x64/kelvash.exe",
    "x64/kelvash-rank.exe",
    "x86/kelvash.exe",
    "x86/kelvash-rank.exe",
    "SHA256SUMS",
]


def fail(message):
    print(f"FAIL: {message}")
    sys.exit(1)


def entry_name(info):
    """The name as written, checked against the Unicode path field when it is not ASCII."""
    raw = info.filename.encode("utf-8" if info.flag_bits & 0x800 else "cp437")
    if raw.isascii():
        return raw.decode("ascii")
    if info.flag_bits & 0x800:
        fail(f"{raw!r} is flagged UTF-8; Windows' zip folders on older systems would misread it")
    gbk_name = raw.decode("cp936")
    extra = info.extra
    while len(extra) >= 4:
        tag, size = struct.unpack_from("<HH", extra)
        body = extra[4:4 + size]
        if tag == 0x7075:
            version, crc = struct.unpack_from("<BI", body)
            if version != 1 or crc != zlib.crc32(raw):
                fail(f"the Unicode path field of {gbk_name} does not belong to its name")
            if body[5:].decode("utf-8") != gbk_name:
                fail(f"the Unicode path field of {gbk_name} holds {body[5:].decode('utf-8')!r}")
            return gbk_name
        extra = extra[4 + size:]
    fail(f"{gbk_name} has no Unicode path field")


def settings_keys(root):
    """Every key the plug-in reads from its settings file, as the code names them."""
    keys = set()
    for path in (root / "src").rglob("*.cpp"):
        text = path.read_text(encoding="utf-8", errors="replace")
        keys.update(re.findall(r'Read(?:Integer|Bool|String)\(\s*\w+,\s*"(\w+)"', text))
    for path in (root / "src").rglob("*.h"):
        text = path.read_text(encoding="utf-8", errors="replace")
        keys.update(re.findall(r'k\w+Key\s*=\s*"(\w+)"', text))
    if len(keys) < 9:
        fail(f"found only the settings keys {sorted(keys)} in the code: the search no longer matches how it reads them")
    return keys


def error_texts(root):
    """The fixed beginnings of the messages the programs can show, each found in the code
    first, so that a message reworded in the code without its guide entry fails here."""
    texts = {
        "Unable to write to ": "src/settings/ini_file.h",
        "Cannot open file \\\"": "src/platform/file_error.cpp",
        "Cannot read file \\\"": "src/platform/file_error.cpp",
        "Cannot write file \\\"": "src/platform/file_error.cpp",
        "Cannot create file \\\"": "src/cli/run_kelvash_rank.cpp",
        "No such settings file": "src/cli/run_kelvash_rank.cpp",
        "cannot write to standard output": "src/cli/run_kelvash_rank.cpp",
        " (see --help)": "src/cli/run_kelvash_rank.cpp",
        "The main window could not be created": "src/win32_window/win32_main_window.cpp",
        "网页导出失败": "src/app/FrmMain.h",
        "R4Server权限更高,请以相同权限运行两者": "src/app/FrmMain.cpp",
    }
    for text, source in texts.items():
        code = (root / source).read_text(encoding="utf-8")
        # The window's Chinese texts sit in the code as escaped GBK bytes.
        escaped = "".join(f"\\x{b:02x}" if b >= 0x80 else chr(b) for b in text.encode("gbk"))
        if text not in code and escaped not in code:
            fail(f"{source} no longer holds {text!r}: update the quick starts and this list")
    return [t.replace('\\"', '"') for t in texts]


def main():
    archive_path, version, root = sys.argv[1], sys.argv[2], Path(sys.argv[3])
    with zipfile.ZipFile(archive_path) as archive:
        infos = archive.infolist()
        names = [entry_name(i) for i in infos]
        if names != EXPECTED:
            fail(f"the archive holds {names}, expected {EXPECTED}")
        data = {name: archive.read(info) for name, info in zip(names, infos)}
        stamps = {i.date_time for i in infos}
        if len(stamps) != 1:
            fail(f"entries carry different times: {sorted(stamps)}")
    print(f"ok: {len(names)} files in the expected order, all dated {stamps.pop()}")

    listed = {}
    for line in data["SHA256SUMS"].decode("utf-8").splitlines():
        digest, _, name = line.partition("  ")
        listed[name] = digest
    if sorted(listed) != sorted(EXPECTED[:-1]):
        fail(f"SHA256SUMS lists {sorted(listed)}")
    for name, digest in listed.items():
        if hashlib.sha256(data[name]).hexdigest() != digest:
            fail(f"the checksum of {name} does not match")
    print("ok: SHA256SUMS matches every other file")

    for name in ("使用说明.txt", "README.txt"):
        body = data[name]
        if not body.startswith(b"\xef\xbb\xbf"):
            fail(f"{name} has no UTF-8 byte-order mark")
        if body.count(b"\n") != body.count(b"\r\n") or body.count(b"\r") != body.count(b"\r\n"):
            fail(f"{name} has line ends other than CRLF")
        text = body[3:].decode("utf-8")
        if "@VERSION@" in text or version not in text.splitlines()[0]:
            fail(f"{name}'s title does not carry the version {version}")
        missing = [k for k in sorted(settings_keys(root)) + ["[Export]", "Folder="] if k not in text]
        if missing:
            fail(f"{name} does not explain {missing}")
        missing = [t for t in error_texts(root) if t.strip() not in text]
        if missing:
            fail(f"{name} does not explain {missing}")
    print("ok: both quick starts have a BOM, CRLF, the version, every settings key and error text")

    license_text = data["LICENSE"].decode("ascii")
    if not license_text.startswith("MIT License\r\n"):
        fail("LICENSE is not the MIT licence with CRLF line ends")
    print("ok: LICENSE")


if __name__ == "__main__":
    main()
