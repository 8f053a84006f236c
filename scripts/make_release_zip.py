#!/usr/bin/env python3
"""Writes the release archive: the given files in the given order, the text files made
readable by Notepad on every Windows (CRLF line ends, a UTF-8 byte-order mark on .txt files),
and SHA256SUMS over all of them as the last entry.

    make_release_zip.py OUT.zip VERSION EPOCH NAME=PATH...

@VERSION@ in a text file becomes VERSION.

The archive is reproducible: every entry carries the time EPOCH (seconds since 1970, UTC) and
the same attributes, and the entries keep the order of the command line.
"""

import hashlib
import struct
import sys
import time
import zipfile
import zlib


class ReleaseEntry(zipfile.ZipInfo):
    """An entry whose non-ASCII name is stored in code page 936, the code page that Windows'
    own zip folders read names in on a Chinese system (older ones ignore the UTF-8 flag), with
    the UTF-8 name beside it in an Info-ZIP Unicode Path field for every other unzipper."""

    def _encodeFilenameFlags(self):
        try:
            return self.filename.encode("ascii"), self.flag_bits
        except UnicodeEncodeError:
            return self.filename.encode("cp936"), self.flag_bits


def unicode_path_field(name):
    raw = name.encode("cp936")
    utf8 = name.encode("utf-8")
    body = struct.pack("<BI", 1, zlib.crc32(raw)) + utf8
    return struct.pack("<HH", 0x7075, len(body)) + body


def windows_text(data, bom, version):
    text = data.decode("utf-8").lstrip("\ufeff").replace("@VERSION@", version)
    text = text.replace("\r\n", "\n").replace("\n", "\r\n")
    return (b"\xef\xbb\xbf" if bom else b"") + text.encode("utf-8")


def contents(name, path, version):
    with open(path, "rb") as f:
        data = f.read()
    base = name.rsplit("/", 1)[-1]
    if base.endswith(".txt"):
        return windows_text(data, True, version)
    if base == "LICENSE":
        return windows_text(data, False, version)
    return data


def main(argv):
    if len(argv) < 5:
        sys.exit("usage: make_release_zip.py OUT.zip VERSION EPOCH NAME=PATH...")
    out, version, epoch = argv[1], argv[2], int(argv[3])
    # Zip times are local times without a zone; the archive holds the UTC time, and nothing
    # earlier than zip's 1980.
    stamp = max(time.gmtime(epoch)[:6], (1980, 1, 1, 0, 0, 0))

    files = []
    for entry in argv[4:]:
        name, _, path = entry.partition("=")
        files.append((name, contents(name, path, version)))
    sums = "".join(f"{hashlib.sha256(data).hexdigest()}  {name}\n" for name, data in files)
    files.append(("SHA256SUMS", sums.encode("utf-8")))

    with zipfile.ZipFile(out, "w") as archive:
        for name, data in files:
            entry = ReleaseEntry(name, date_time=stamp)
            entry.compress_type = zipfile.ZIP_DEFLATED
            entry.create_system = 0
            entry.external_attr = 0
            if not name.isascii():
                entry.extra = unicode_path_field(name)
            archive.writestr(entry, data, compresslevel=9)


if __name__ == "__main__":
    main(sys.argv)
