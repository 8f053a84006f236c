#!/usr/bin/env python3
"""Checks the release archive's own structure: the file list and its order, the checksums,
the Chinese name readable both by Windows' zip folders on a Chinese system and by every
unzipper that knows the Unicode path field, the quick starts as Notepad needs them, and that
they explain every settings key the program reads, every error it can show (kelvash-rank's in
each guide's language) and the topics an operator asks about first, with what they state about
the code checked in the code.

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
        # The plug-in reads the file once and takes each [Setup] number from that one read.
        keys.update(re.findall(r'\binteger\(\s*"(\w+)"', text))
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


# The messages of kelvash-rank that the quick starts list, each in the language of its guide.
RANK_MESSAGES = [
    "UsageHint", "NoSuchSettingsFile", "CannotOpenFile", "CannotReadFile", "CannotCreateFile",
    "CannotWriteFile", "CannotWriteStandardOutput", "DatabaseNotFound", "TimeBeforeHistory",
    "DatabaseIncompleteForExport",
]


def rank_message_table(root):
    """kelvash-rank's messages as the code holds them: {id: (English, Chinese)}."""
    lines = (root / "src/cli/rank_message_table.inc").read_text(encoding="utf-8").splitlines()
    code = "\n".join(line for line in lines if not line.lstrip().startswith(("//", "#")))
    table = {}
    for match in re.finditer(r"KELVASH_RANK_MESSAGE\(\s*(\w+),((?:\s*\"(?:[^\"\\]|\\.)*\")+)\s*,"
                             r"((?:\s*\"(?:[^\"\\]|\\.)*\")+)\s*\)", code):
        texts = []
        for group in (match.group(2), match.group(3)):
            pieces = re.findall(r"\"((?:[^\"\\]|\\.)*)\"", group)
            texts.append("".join(pieces).replace('\\"', '"').replace("\\n", "\n").replace("\\\\", "\\"))
        table[match.group(1)] = tuple(texts)
    if len(table) < 40:
        fail(f"read only {len(table)} messages from rank_message_table.inc: the search no longer matches it")
    return table


def fixed_parts(message):
    """The parts of a message between its placeholders that carry words."""
    return [p.strip() for p in re.split(r"\{[A-Za-z]+\}", message) if len(re.findall(r"\w", p)) >= 2]


def rank_message_parts(root):
    """Per guide, the fixed parts of each listed kelvash-rank message in that guide's language."""
    table = rank_message_table(root)
    missing = [m for m in RANK_MESSAGES if m not in table]
    if missing:
        fail(f"rank_message_table.inc no longer holds {missing}: update the quick starts and this list")
    return {
        "README.txt": [part for m in RANK_MESSAGES for part in fixed_parts(table[m][0])],
        "使用说明.txt": [part for m in RANK_MESSAGES for part in fixed_parts(table[m][1])],
    }


def code_holds(root, source, text):
    code = (root / source).read_text(encoding="utf-8")
    escaped = "".join(f"\\x{b:02x}" if b >= 0x80 else chr(b) for b in text.encode("gbk"))
    return text in code or escaped in code


def export_file_names(root):
    """The names of what the export writes, as the code names them."""
    names = []
    for source in ("src/export/web_export.h", "src/export/ranking_page.h"):
        code = (root / source).read_text(encoding="utf-8")
        names += re.findall(r'k(?:Page|Json|PageData|History\w*)(?:File|Folder)Name\s*=\s*"([^"]+)"', code)
    if len(names) < 4:
        fail(f"found only the export's files {names} in the code: the search no longer matches how it names them")
    return names


def verified_facts(root):
    """What the quick starts state about the code, checked in the code before the guides are."""
    frm = (root / "src/app/FrmMain.cpp").read_text(encoding="utf-8")
    create = frm[frm.index("void TFrmKelvash::FormCreate()"):]
    create = create[:create.index("\n}\n")]
    radio = frm[frm.index("void TFrmKelvash::Radio1Click()"):]
    radio = radio[:radio.index("\n}\n")]
    if not ("Radio1Click();" in create and "IniFile->Edit(" in radio
            and create.index("Radio1Click();") < create.index("SendToHost(kHostStartedNotice")):
        fail("the start-up no longer writes the settings before it tells the host it started: "
             "update what the quick starts say about a read-only VurIzavu.ini")
    encoding = (root / "src/settings/settings_text_encoding.cpp").read_text(encoding="utf-8")
    if not ('kUtf8Mark = "\\xEF\\xBB\\xBF"' in encoding and "kUtf16LeMark" in encoding
            and "SettingsTextEncoding encoding = SettingsTextEncoding::Gbk"
            in (root / "src/settings/settings_text_encoding.h").read_text(encoding="utf-8")):
        fail("the settings file is no longer GBK unless it starts with a byte-order mark: "
             "update what the quick starts say about its encoding")
    snapshot = (root / "src/export/ranking_snapshot.h").read_text(encoding="utf-8")
    title = re.search(r'std::string Title = "((?:\\x[0-9A-Fa-f]{2})+)"', snapshot)
    if not title:
        fail("ranking_snapshot.h no longer holds the page title's default as escaped bytes")
    default_title = bytes.fromhex(title.group(1).replace("\\x", "")).decode("utf-8")
    for label in ("R4Server: ", "VIZuvida: ", "未知"):
        if not any(code_holds(root, f, label) for f in ("src/app/FrmMain.h", "src/app/FrmMain.cpp")):
            fail(f"the window's status labels no longer read {label!r}")
    return default_title


def topics(root):
    """Per guide, each topic an operator asks about on the first day, with the words that show
    the guide answers it."""
    files = export_file_names(root)
    title = verified_facts(root)
    return {
        "README.txt": {
            "updating": ["Updating and removing", "Replace kelvash.exe and kelvash-rank.exe",
                         "VurIzavu.ini is kept"],
            "removing": ["To remove the program", "no registry entries"],
            "no log": ["there is no log", "R4Server: 未知", "VIZuvida: 未知", "status line",
                       "error box", "网页导出失败"],
            "Task Scheduler": ["Task Scheduler", "--export", "Start in (起始于)", "C:\\Windows\\System32",
                               "Last Run Result"],
            "publishing": ["IIS", "nginx", "Cache-Control: no-cache", "max-age", "gzip", "web.config"] + files,
            "read-only settings file": ["Read-only", "Unable to write to .\\VurIzavu.ini.",
                                        "排行榜插件启动成功...", "never"],
            "settings file encoding": ["ANSI", "GBK", "version 1903", "without a byte-order mark",
                                       "UTF-8 with BOM"],
            "page title": ["Title=", f"default {title}", "read at every computation", "never written"],
            "history": ["上次", "1天", "7天", "90 days", "chart", "http", "--time", "oldest first"],
            "--help": ["/?", "0 全服排行", "13 恶人排行"],
        },
        "使用说明.txt": {
            "updating": ["更新和删除", "kelvash.exe 和 kelvash-rank.exe 这两个程序", "VurIzavu.ini 保留不动"],
            "removing": ["删除程序", "不写注册表"],
            "no log": ["没有日志", "R4Server: 未知", "VIZuvida: 未知", "状态行", "错误对话框", "网页导出失败"],
            "Task Scheduler": ["任务计划程序", "--export", "起始于", "C:\\Windows\\System32", "上次运行结果"],
            "publishing": ["IIS", "nginx", "Cache-Control: no-cache", "max-age", "gzip", "web.config"] + files,
            "read-only settings file": ["只读", "Unable to write to .\\VurIzavu.ini.", "排行榜插件启动成功...",
                                        "永远收不到"],
            "settings file encoding": ["ANSI", "GBK", "版本 1903", "不带 BOM", "带有 BOM 的 UTF-8"],
            "page title": ["Title=", f"默认为“{title}”", "每次计算时都会", "从不写入"],
            "history": ["上次", "1天", "7天", "90 天", "走势图", "http", "--time", "从旧到新"],
            "--help": ["/?", "0 全服排行", "13 恶人排行"],
        },
    }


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

    message_parts = rank_message_parts(root)
    guide_topics = topics(root)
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
        missing = [t for t in error_texts(root) + message_parts[name] if t.strip() not in text]
        if missing:
            fail(f"{name} does not explain {missing}")
        for topic, words in guide_topics[name].items():
            missing = [w for w in words if w not in text]
            if missing:
                fail(f"{name} does not answer \"{topic}\": it lacks {missing}")
    print("ok: both quick starts have a BOM, CRLF, the version, every settings key and error text, "
          f"and answer {', '.join(guide_topics['README.txt'])}")

    license_text = data["LICENSE"].decode("ascii")
    if not license_text.startswith("MIT License\r\n"):
        fail("LICENSE is not the MIT licence with CRLF line ends")
    print("ok: LICENSE")


if __name__ == "__main__":
    main()
