#!/usr/bin/env python3
# Whether two PNG files of the same kind (as the program writes them) hold the same pixels:
# exit status 0 when they do. Only the chunks and filters the program writes are read.
import sys, zlib, struct
def pixels(path):
    d = open(path, 'rb').read()
    i = 8; idat = b''; w = h = 0
    while i < len(d):
        n, t = struct.unpack('>I4s', d[i:i+8]); body = d[i+8:i+8+n]; i += 12 + n
        if t == b'IHDR': w, h = struct.unpack('>II', body[:8]); depth, ctype = body[8], body[9]
        if t == b'IDAT': idat += body
    raw = zlib.decompress(idat); stride = (w * depth + 7) // 8; out = []; prev = bytes(stride)
    for y in range(h):
        f = raw[y * (stride + 1)]; line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = line[x - 1] if x else 0; b = prev[x]; c = prev[x - 1] if x else 0
            if f == 1: line[x] = (line[x] + a) & 255
            elif f == 2: line[x] = (line[x] + b) & 255
            elif f == 3: line[x] = (line[x] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c; pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        out.append(bytes(line)); prev = bytes(line)
    return b''.join(out)
# usage: png_pixels.py A B
sys.exit(0 if pixels(sys.argv[1]) == pixels(sys.argv[2]) else 1)
