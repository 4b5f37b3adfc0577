#!/usr/bin/python3
"""Replays what the renderer wrote in pyte, a terminal emulator, and compares
the screens that two outputs leave behind.

Input (a file named on the command line): records of one header line
"width height autowrap size_a size_b" followed by size_a then size_b bytes of
terminal output. Output: one line per record, "ok" when both outputs leave
the same cells (characters and attributes), else the first differing cell.
After it, the screen left by the second output, one line per row, between
lines "<<<" and ">>>".
"""
import sys

import pyte


class Screen(pyte.Screen):
    # pyte keeps no faint attribute; record faint as strike-through, which
    # the renderer never asks for, so that it takes part in the comparison.
    def select_graphic_rendition(self, *attrs, **kwargs):
        super().select_graphic_rendition(*[9 if a == 2 else a for a in attrs], **kwargs)


def replay(width, height, autowrap, data):
    screen = Screen(width, height)
    stream = pyte.ByteStream(screen)
    if not autowrap:
        stream.feed(b"\x1b[?7l")
    stream.feed(data)
    return screen


def main():
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    pos = 0
    out = []
    while pos < len(data):
        end = data.index(b"\n", pos)
        width, height, autowrap, size_a, size_b = map(int, data[pos:end].split())
        pos = end + 1
        a = data[pos:pos + size_a]
        pos += size_a
        b = data[pos:pos + size_b]
        pos += size_b
        sa = replay(width, height, autowrap, a)
        sb = replay(width, height, autowrap, b)
        verdict = "ok"
        for y in range(height):
            for x in range(width):
                ca, cb = sa.buffer[y][x], sb.buffer[y][x]
                if ca != cb and verdict == "ok":
                    verdict = "row %d column %d: %r != %r" % (y, x, ca, cb)
        out.append(verdict)
        out.append("<<<")
        out.extend(sb.display)
        out.append(">>>")
    sys.stdout.write("\n".join(out) + "\n")


main()
