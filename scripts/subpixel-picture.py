#!/usr/bin/env python3
"""Draws docs/terminal-subpixels.png: how a terminal cell's sub-pixels come from the picture.

    scripts/subpixel-picture.py FACE.pbm OUT.png

FACE.pbm is a snapshot (chronoluminax --snapshot face.pbm --at 10:58). For an 80 x 25 terminal
in quadrants (the picture 67 x 25 cells, so 134 x 50 sub-pixels, each 640/134 x 4 surface
pixels), a piece of the face is shown twice, enlarged: on the left the surface's pixels with
the sub-pixels' edges over them, on the right the sub-pixels lit by the renderer's rule (a
sub-pixel lights when the lit share of the surface under it reaches the smaller of 1/2 and
1/2 pixel over its larger side). ImageMagick's convert writes the PNG.
"""
import subprocess
import sys

face, out = sys.argv[1], sys.argv[2]
data = open(face, "rb").read()
# P4 header: "P4\n640 200\n"
parts = data.split(b"\n", 2)
w, h = map(int, parts[1].split())
bits = parts[2]
row_bytes = (w + 7) // 8


def lit(x, y):
    return (bits[y * row_bytes + x // 8] >> (7 - x % 8)) & 1


across, down = 134, 50
sx, sy = w / across, h / down
threshold = min(0.5, 0.5 / max(sx, sy))


def coverage(i, j):
    a0, a1, b0, b1 = i * sx, (i + 1) * sx, j * sy, (j + 1) * sy
    total = 0.0
    for y in range(int(b0), min(h, int(-(-b1 // 1)))):
        oy = min(b1, y + 1) - max(b0, y)
        for x in range(int(a0), min(w, int(-(-a1 // 1)))):
            ox = min(a1, x + 1) - max(a0, x)
            if ox > 0 and oy > 0 and lit(x, y):
                total += ox * oy
    return total / (sx * sy)


# The piece: sub-pixels i0..i1, j0..j1 (whole cells of 2 x 2).
i0, i1, j0, j1 = 14, 26, 12, 24
px0, px1 = int(i0 * sx), int(i1 * sx)
py0, py1 = int(j0 * sy), int(j1 * sy)
zoom_x, zoom_y = 5, 12  # a surface pixel's shape on the 4:3 screen, about 1 : 2.4
pw, ph = (px1 - px0) * zoom_x, (py1 - py0) * zoom_y
gap = 24
W, H = pw * 2 + gap, ph
img = [[(40, 40, 40)] * W for _ in range(H)]
for y in range(ph):
    for x in range(pw):
        sxp, syp = px0 + x // zoom_x, py0 + y // zoom_y
        img[y][x] = (235, 235, 235) if lit(sxp, syp) else (0, 0, 0)
for j in range(j0, j1):
    for i in range(i0, i1):
        on = coverage(i, j) >= threshold
        xa, xb = int((i * sx - px0) * zoom_x), int(((i + 1) * sx - px0) * zoom_x)
        ya, yb = int((j * sy - py0) * zoom_y), int(((j + 1) * sy - py0) * zoom_y)
        for y in range(max(0, ya), min(ph, yb)):
            for x in range(max(0, xa), min(pw, xb)):
                img[y][pw + gap + x] = (235, 235, 235) if on else (0, 0, 0)
        # the sub-pixels' edges on both panels, each cell's (2 x 2) edges brighter
        for panel in (0, pw + gap):
            cell_edge_x = (i % 2 == 0)
            cell_edge_y = (j % 2 == 0)
            for y in range(max(0, ya), min(ph, yb)):
                if 0 <= xa < pw:
                    img[y][panel + xa] = (230, 60, 60) if cell_edge_x else (120, 40, 40)
            for x in range(max(0, xa), min(pw, xb)):
                if 0 <= ya < ph:
                    img[ya][panel + x] = (230, 60, 60) if cell_edge_y else (120, 40, 40)
ppm = b"P6\n%d %d\n255\n" % (W, H) + bytes(c for row in img for p in row for c in p)
subprocess.run(["convert", "ppm:-", out], input=ppm, check=True)
