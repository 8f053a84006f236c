#!/usr/bin/env python3
"""What a terminal shows after it received the bytes on standard input: carriage return, line
feed, erase to the end of the line, cursor moves along the line; each character overwrites the
cells under it, two for an East Asian wide one. Other control sequences are dropped. Prints the
screen's lines without trailing blanks.

    console_screen.py < recorded-terminal-output
"""

import re
import sys
import unicodedata

SEQUENCE = re.compile(r"\x1b\[([0-9;?]*)([A-Za-z])|\x1b[()][A-Za-z0-9]|\x1b.")


def width(char):
    return 2 if unicodedata.east_asian_width(char) in ("W", "F") else 1


def screen(text):
    lines = [[]]
    row = column = 0

    def put(char):
        nonlocal column
        line = lines[row]
        cells = width(char)
        while len(line) < column + cells:
            line.append(" ")
        line[column] = char
        if cells == 2:
            line[column + 1] = ""
        column += cells

    at = 0
    while at < len(text):
        match = SEQUENCE.match(text, at)
        if match:
            at = match.end()
            args, command = match.group(1), match.group(2)
            count = int(args) if args and args.isdigit() else 1
            if command == "K":
                del lines[row][column:]
            elif command == "C":
                column += count
            elif command == "D":
                column = max(0, column - count)
            elif command == "G":
                column = count - 1
            continue
        char = text[at]
        at += 1
        if char == "\r":
            column = 0
        elif char == "\n":
            row += 1
            if row == len(lines):
                lines.append([])
        elif char == "\b":
            column = max(0, column - 1)
        elif char >= " ":
            put(char)
    return ["".join(line).rstrip() for line in lines]


if __name__ == "__main__":
    shown = screen(sys.stdin.buffer.read().decode("utf-8", errors="replace"))
    while shown and not shown[-1]:
        shown.pop()
    sys.stdout.write("".join(line + "\n" for line in shown))
