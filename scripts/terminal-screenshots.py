#!/usr/bin/env python3
"""Screenshots of the terminal program in xterm under a private Xvfb.

    scripts/terminal-screenshots.py [BIN] [--out DIR] [--font FONT]

BIN defaults to build/release/chronoluminax, DIR to docs/. For each case an xterm runs the
program in the environment the case names, in FONT: an X bitmap font (default the 9 x 15
misc-fixed in ISO 10646, which has the block characters), or xft:NAME:POINTS for an outline
font (xft:DejaVu Sans Mono:10, which xterm draws a pixel wider than the cell); after the start-up
drawing a space starts the clock (or ESC brings the prompt), and the window is dumped with
xwd and written as PNG (the colon lit: of a few dumps a quarter of a second apart, the one
with the most lit pixels). Needs Xvfb, xterm, xdotool and xwd (xvfb, xterm, xdotool,
x11-apps); only the Python standard library.
"""

import argparse
import os
import struct
import subprocess
import sys
import tempfile
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)

# name, xterm size, environment, program arguments, keys after the start-up drawing
CASES = [
    ("screenshot-terminal-quadrants.png", (100, 32), {"LC_ALL": "C.UTF-8"}, [], ["space"]),
    ("screenshot-terminal-ascii.png", (100, 32), {"LC_ALL": "C"}, [], ["space"]),
    ("screenshot-terminal-linux.png", (100, 32), {"LC_ALL": "C.UTF-8", "TERM": "linux"}, [], ["space"]),
    ("screenshot-terminal-amber.png", (100, 32), {"LC_ALL": "C.UTF-8", "COLORTERM": "truecolor"},
     ["--color", "amber"], ["space"]),
    ("screenshot-terminal-title-40x12.png", (40, 12), {"LC_ALL": "C.UTF-8"}, [], []),
    ("screenshot-terminal-prompt-40x12.png", (40, 12), {"LC_ALL": "C.UTF-8"}, [], ["space", "Escape"]),
    ("screenshot-terminal-notice-12x5.png", (12, 5), {"LC_ALL": "C.UTF-8"}, [], ["space"]),
]


def xwd_to_rgb(data):
    """Width, height and RGB rows of a true-colour ZPixmap window dump."""
    header = struct.unpack(">25I", data[:100])
    header_size, _, _, depth, width, height = header[:6]
    byte_order, bits_per_pixel, bytes_per_line = header[7], header[11], header[12]
    red_mask, green_mask, blue_mask, ncolors = header[14], header[15], header[16], header[19]
    if bits_per_pixel != 32 or depth < 24:
        raise ValueError(f"not a 32-bit true-colour dump (depth {depth}, {bits_per_pixel} bits)")
    pixels = data[header_size + ncolors * 12:]
    fmt = "<" if byte_order == 0 else ">"

    def shift(mask):
        return (mask & -mask).bit_length() - 1

    rs, gs, bs = shift(red_mask), shift(green_mask), shift(blue_mask)
    rows = []
    for y in range(height):
        line = pixels[y * bytes_per_line:y * bytes_per_line + width * 4]
        values = struct.unpack(f"{fmt}{width}I", line)
        rows.append(bytes(b for v in values for b in ((v & red_mask) >> rs, (v & green_mask) >> gs,
                                                     (v & blue_mask) >> bs)))
    return width, height, rows


def write_png(path, width, height, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + r for r in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def lit(rows):
    return sum(1 for r in rows for i in range(0, len(r), 3) if max(r[i:i + 3]) > 128)


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("binary", nargs="?", default=os.path.join(REPO, "build/release/chronoluminax"))
    p.add_argument("--out", default=os.path.join(REPO, "docs"))
    p.add_argument("--font", default="-misc-fixed-medium-r-normal--15-140-75-75-c-90-iso10646-1")
    args = p.parse_args()
    binary = os.path.abspath(args.binary)
    rfd, wfd = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(wfd), "-screen", "0", "1600x1000x24", "-nolisten", "tcp"],
                            pass_fds=(wfd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(wfd)
    number = os.read(rfd, 16).decode().strip()
    os.close(rfd)
    env = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "LANG", "LC_ALL", "LC_CTYPE")}
    env["DISPLAY"] = ":" + number
    try:
        with tempfile.TemporaryDirectory() as work:
            for name, (cols, rows), case_env, extra, keys in CASES:
                title = f"clx-{name}"
                setting = " ".join(f"{k}={v}" for k, v in case_env.items())
                command = f"env -u DISPLAY {setting} {binary} --terminal {' '.join(extra)}"
                xterm_env = dict(env, **{k: v for k, v in case_env.items() if k.startswith("LC_")})
                if args.font.startswith("xft:"):
                    _, face, points = args.font.split(":")
                    font = ["-fa", face, "-fs", points]
                else:
                    font = ["-fn", args.font]
                term = subprocess.Popen(["xterm", "-T", title, *font,
                                         "-geometry", f"{cols}x{rows}+0+0", "-bg", "black", "-fg", "white",
                                         "-e", "sh", "-c", command], env=xterm_env)
                wid = subprocess.run(["xdotool", "search", "--sync", "--name", f"^{title}$"], env=env,
                                     capture_output=True, text=True, timeout=20).stdout.split()[0]
                subprocess.run(["xdotool", "windowfocus", "--sync", wid], env=env, timeout=10)
                time.sleep(4.0)
                for key in keys:
                    subprocess.run(["xdotool", "key", key], env=env, timeout=10)
                    time.sleep(1.0)
                best = None
                for _ in range(5):
                    dump = subprocess.run(["xwd", "-silent", "-id", wid], env=env, capture_output=True, timeout=10).stdout
                    shot = xwd_to_rgb(dump)
                    if best is None or lit(shot[2]) > lit(best[2]):
                        best = shot
                    time.sleep(0.23)
                out = os.path.join(args.out, name)
                write_png(out, *best)
                print(f"{out}: {best[0]} x {best[1]}")
                term.terminate()
                term.wait(timeout=10)
    finally:
        xvfb.terminate()
        xvfb.wait(timeout=10)
    return 0


if __name__ == "__main__":
    sys.exit(main())
