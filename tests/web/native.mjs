// The native program as the reference of the page: its --snapshot faces and its --record
// frames, read back as one-bit pictures, with the digest the page logs for each picture.
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { inflateSync } from 'node:zlib';

export const Width = 640;
export const Height = 200;
const RowBytes = Width / 8;

// A picture as the page's surfaceBits() packs it and as a PBM raster holds it: 80 bytes a
// row, the leftmost pixel in the high bit.
export function bit_at(packed, x, y) {
  return (packed[y * RowBytes + (x >> 3)] >> (7 - (x & 7))) & 1;
}

// FNV-1a over the pixels, one 0 or 1 each, row by row: the page's frame-log digest.
export function digest(packed) {
  let hash = 0x811c9dc5;
  for (let i = 0; i < Width * Height; i++) {
    hash = Math.imul(hash ^ ((packed[i >> 3] >> (7 - (i & 7))) & 1), 0x01000193) >>> 0;
  }
  return hash;
}

export function lit_count(packed) {
  let n = 0;
  for (const byte of packed) for (let b = byte; b; b &= b - 1) n++;
  return n;
}

function read_pbm(path) {
  const data = readFileSync(path);
  const header = `P4\n${Width} ${Height}\n`;
  if (data.subarray(0, header.length).toString('latin1') !== header) throw new Error(`${path}: not a ${Width} x ${Height} PBM`);
  return data.subarray(header.length, header.length + RowBytes * Height);
}

// The face that `--snapshot FILE.pbm --at time` writes, with any further options (--24-hour).
export function snapshot(native, time, options = []) {
  const dir = mkdtempSync(join(tmpdir(), 'clx-snapshot-'));
  try {
    const file = join(dir, 'face.pbm');
    execFileSync(native, ['--snapshot', file, '--at', time, ...options], { stdio: ['ignore', 'ignore', 'pipe'] });
    return Buffer.from(read_pbm(file));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// A PNG of the recorder (a palette of paper and ink, any bit depth) as a packed picture: a
// pixel is lit where its colour is brighter than mid-grey.
export function read_png(path) {
  const data = readFileSync(path);
  let offset = 8;
  let width = 0, height = 0, depth = 0, type = 0, palette = null;
  const idat = [];
  while (offset < data.length) {
    const length = data.readUInt32BE(offset);
    const kind = data.subarray(offset + 4, offset + 8).toString('latin1');
    const body = data.subarray(offset + 8, offset + 8 + length);
    if (kind === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      depth = body[8];
      type = body[9];
      if (body[12] !== 0) throw new Error(`${path}: interlaced`);
    } else if (kind === 'PLTE') {
      palette = body;
    } else if (kind === 'IDAT') {
      idat.push(body);
    }
    offset += 12 + length;
  }
  if (type !== 3 || !palette || width !== Width || height !== Height) {
    throw new Error(`${path}: not a ${Width} x ${Height} palette PNG`);
  }
  const raw = inflateSync(Buffer.concat(idat));
  const stride = Math.ceil((width * depth) / 8);
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const out = rows.subarray(y * stride, (y + 1) * stride);
    const up = y > 0 ? rows.subarray((y - 1) * stride, y * stride) : Buffer.alloc(stride);
    for (let i = 0; i < stride; i++) {
      const a = i > 0 ? out[i - 1] : 0;  // filters work on whole bytes below 8 bits a pixel
      const b = up[i];
      const c = i > 0 ? up[i - 1] : 0;
      let v = line[i];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      out[i] = v & 0xff;
    }
  }
  const packed = Buffer.alloc(RowBytes * Height);
  const mask = (1 << depth) - 1;
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const bit = x * depth;
      const index = (rows[y * stride + (bit >> 3)] >> (8 - depth - (bit & 7))) & mask;
      const [r, g, bl] = palette.subarray(index * 3, index * 3 + 3);
      if (r + g + bl > 3 * 127) packed[y * RowBytes + (x >> 3)] |= 0x80 >> (x & 7);
    }
  }
  return packed;
}

// The frames of a headless run that ends at its title screen (ESC typed ahead), as the
// recorder wrote them: the start-up build first, then whatever the title and the end showed.
export async function recorded_start(native) {
  const dir = mkdtempSync(join(tmpdir(), 'clx-record-'));
  try {
    const child = spawn(native, ['--headless', '--record', dir], { stdio: ['pipe', 'ignore', 'pipe'] });
    let stderr = '';
    child.stderr.on('data', (d) => { stderr += d; });
    child.stdin.end('\x1b');
    const timer = setTimeout(() => child.kill('SIGTERM'), 20000);
    const code = await new Promise((resolve) => child.on('exit', (c, s) => resolve(c ?? s)));
    clearTimeout(timer);
    if (code !== 0) throw new Error(`the native --headless --record run ended with ${code}: ${stderr.trim()}`);
    return readdirSync(dir).filter((f) => f.endsWith('.png')).sort().map((f) => read_png(join(dir, f)));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// The version the native program reports, to check that it is there and runs.
export function native_version(native) {
  return execFileSync(native, ['--version'], { encoding: 'utf8' }).trim();
}
