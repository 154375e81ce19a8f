#!/usr/bin/env node
// The web page in a real browser (headless Chromium), checked against the native program:
// the faces of ?at= equal --snapshot bit for bit, on the surface and on the canvas; the start-up
// build shows the same frames as a native --record; the flow from the build to the blank page;
// keys 1, 9 and 0 and the colon; colours, full screen and bad addresses.
//
// Usage: browser_test.mjs --page build/web/chronoluminax.html --native build/test/chronoluminax
// Exit status 77 (skipped, with the reason) where there is no browser or no page.
import { existsSync, readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { createServer } from 'node:http';
import { pathToFileURL } from 'node:url';
import { Browser, chromium_path } from './cdp.mjs';
import { Height, Width, bit_at, digest, lit_count, native_version, recorded_start, snapshot } from './native.mjs';

const Skip = 77;

function argument(name) {
  const i = process.argv.indexOf(name);
  return i > 0 ? process.argv[i + 1] : undefined;
}

const pagePath = argument('--page');
const native = argument('--native');
if (!pagePath || !native) {
  console.error('usage: browser_test.mjs --page PAGE.html --native PROGRAM');
  process.exit(2);
}
if (!chromium_path()) {
  console.log('skipped: no chromium to run the page in (apt-get install chromium, or set CHROMIUM)');
  process.exit(Skip);
}
if (!existsSync(pagePath)) {
  console.log(`skipped: no page at ${pagePath} (make web builds it, with Emscripten installed)`);
  process.exit(Skip);
}
native_version(native);
const pageUrl = pathToFileURL(pagePath).href;

// ---- a small harness: named cases, each failing on the first broken expectation ----
const cases = [];
function test(name, body) { cases.push({ name, body }); }
class Failure extends Error {}
function expect(condition, message) { if (!condition) throw new Failure(message); }
function expectEqual(actual, expected, what) {
  const shown = (v) => { const text = JSON.stringify(v); return text.length > 200 ? text.slice(0, 200) + '...' : text; };
  expect(actual === expected, `${what}: got ${shown(actual)}, expected ${shown(expected)}`);
}

// ---- what the page shows ----
function bits_of(base64) { return Buffer.from(base64, 'base64'); }

async function surface(page) { return bits_of(await page.evaluate('chronoluminax.surfaceBits()')); }

// The first place where two pictures differ, for a message.
function first_difference(a, b) {
  for (let y = 0; y < Height; y++) {
    for (let x = 0; x < Width; x++) {
      if (bit_at(a, x, y) !== bit_at(b, x, y)) return `pixel (${x}, ${y}): ${bit_at(a, x, y)} on the page, ${bit_at(b, x, y)} natively`;
    }
  }
  return 'none';
}

// The canvas read back in the page: every device pixel must be black or the ink, and each
// block of scaleX x scaleY pixels (one surface pixel, the box filling the canvas) all one
// colour; gives the surface seen through the canvas, packed, and the count of bad pixels.
const ReadCanvas = (scaleX, scaleY, ink) => `(() => {
  const c = document.getElementById('screen');
  const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
  const ink = ${JSON.stringify(ink)};
  const bytes = new Uint8Array(${Width / 8 * Height});
  let bad = 0, mixed = 0;
  for (let y = 0; y < ${Height}; y++) {
    for (let x = 0; x < ${Width}; x++) {
      let lit = -1;
      for (let j = 0; j < ${scaleY}; j++) {
        for (let i = 0; i < ${scaleX}; i++) {
          const o = ((y * ${scaleY} + j) * c.width + x * ${scaleX} + i) * 4;
          const isInk = d[o] === ink[0] && d[o + 1] === ink[1] && d[o + 2] === ink[2];
          const isBlack = d[o] === 0 && d[o + 1] === 0 && d[o + 2] === 0;
          if (!isInk && !isBlack) { bad++; continue; }
          const v = isInk ? 1 : 0;
          if (lit < 0) lit = v; else if (lit !== v) mixed++;
        }
      }
      if (lit === 1) bytes[y * ${Width / 8} + (x >> 3)] |= 0x80 >> (x & 7);
    }
  }
  let s = '';
  for (const b of bytes) s += String.fromCharCode(b);
  return { width: c.width, height: c.height, bad, mixed, bits: btoa(s) };
})()`;

// FNV-1a over the canvas's RGBA bytes.
const CanvasDigest = `(() => { const c = document.getElementById('screen');
  const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data; let h = 0x811c9dc5;
  for (let i = 0; i < d.length; i++) h = Math.imul(h ^ d[i], 0x01000193) >>> 0; return h; })()`;

// The canvas as the changes drawn so far left it against the same picture drawn whole again,
// both read back in the page: how many device pixels differ, and where the first one is.
const PartsAgainstWhole = `(() => { const c = document.getElementById('screen'); const g = c.getContext('2d');
  const parts = g.getImageData(0, 0, c.width, c.height).data;
  chronoluminax.drawWhole();
  const whole = g.getImageData(0, 0, c.width, c.height).data;
  let differ = 0, first = null;
  for (let i = 0; i < parts.length; i += 4) {
    if (parts[i] === whole[i] && parts[i + 1] === whole[i + 1] && parts[i + 2] === whole[i + 2]) continue;
    differ++;
    if (!first) first = [(i / 4) % c.width, Math.floor(i / 4 / c.width), [...parts.slice(i, i + 3)], [...whole.slice(i, i + 3)]];
  }
  return { size: c.width + ' x ' + c.height, differ, first: JSON.stringify(first) };
})()`;

async function load(page, query, { frameLog = false } = {}) {
  await page.send('Page.addScriptToEvaluateOnNewDocument', { source: `window.clxFrameLog = ${frameLog ? '[]' : 'undefined'};` })
    .then(({ identifier }) => { page.logScript = identifier; });
  await page.goto(pageUrl + query);
  if (page.logScript) await page.send('Page.removeScriptToEvaluateOnNewDocument', { identifier: page.logScript });
  page.logScript = undefined;
  await page.waitFor(`window.chronoluminax && chronoluminax.state !== 'starting'`, { what: `the page ${query} to start` });
}

// The time of day of a frame-log reading, rounded to the second as read_time rounds it.
function rounded_reading([h, m, s, ms]) {
  let t = ((h * 60 + m) * 60 + s + (ms >= 500 ? 1 : 0)) % 86400;
  const two = (v) => String(v).padStart(2, '0');
  return `${two(Math.floor(t / 3600))}:${two(Math.floor(t / 60) % 60)}:${two(t % 60)}`;
}

async function frame_log(page, from = 0) { return page.evaluate(`clxFrameLog.slice(${from})`); }

// Waits until the frame log has an entry past `from` for which `accept` is true.
async function wait_for_frame(page, from, accept, what, timeout = 10000) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const entries = await frame_log(page, from);
    const found = entries.find(accept);
    if (found) return found;
    if (Date.now() > deadline) throw new Failure(`timed out after ${timeout} ms waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 20));
  }
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const textOf = (page) => page.evaluate('chronoluminax.textRows()');

// A frame that only lights or only clears the colon's two dots: 21 columns, rows 77 to 121.
function colon_change(e) {
  if (!e.rect) return null;
  const [x0, y0, x1, y1] = e.rect;
  if (x1 - x0 !== 20 || y0 !== 77 || y1 !== 121) return null;
  if (e.added > 0 && e.removed === 0) return 'on';
  if (e.removed > 0 && e.added === 0) return 'off';
  return null;
}

// The on-times (ms) of the flashes that began from `since` (a wall-clock ms) on. A hold ends
// at its onset's own instant (the .500 the colon lights at) plus the hold, however late the
// lighting frame itself came, so each on-time is counted from that instant.
function on_times(entries, since) {
  const times = [];
  let onsetInstant = null;
  for (const e of entries) {
    const change = colon_change(e);
    if (change === 'on') onsetInstant = e.t >= since ? Math.floor((e.t - 500) / 1000) * 1000 + 500 : null;
    else if (change === 'off' && onsetInstant !== null) { times.push(e.t - onsetInstant); onsetInstant = null; }
  }
  return times;
}

// ---- the cases ----
const FaceTimes = ['00:00', '9:56', '10:58', '12:59:59', '13:07', '23:45:30', '11:11', '04:00'];

test('the faces of ?at= equal the native --snapshot bit for bit, on the surface and on the canvas', async (page) => {
  // 800 x 600 CSS pixels at 4 device pixels each: a 3200 x 2400 canvas, each surface pixel
  // a block of 5 x 12 device pixels.
  await page.setViewport(800, 600, 4);
  const figures = [];
  for (const time of FaceTimes) {
    const expected = snapshot(native, time);
    await load(page, `?at=${time}`);
    expectEqual(await page.evaluate('chronoluminax.state'), 'preview', `state of ?at=${time}`);
    const shown = await surface(page);
    expect(shown.equals(expected), `?at=${time}: the surface differs from --snapshot --at ${time} at ${first_difference(shown, expected)}`);
    const canvas = await page.evaluate(ReadCanvas(5, 12, [255, 255, 255]));
    expectEqual(`${canvas.width} x ${canvas.height}`, '3200 x 2400', 'canvas size');
    expectEqual(canvas.bad, 0, `?at=${time}: canvas pixels neither black nor white`);
    expectEqual(canvas.mixed, 0, `?at=${time}: canvas pixels unlike the rest of their block`);
    const seen = bits_of(canvas.bits);
    expect(seen.equals(expected), `?at=${time}: the canvas differs from --snapshot at ${first_difference(seen, expected)}`);
    figures.push(`${time}: ${lit_count(expected)} lit`);
  }
  return `${FaceTimes.length} faces, each 128000 pixels on the surface and 7680000 on the canvas equal (${figures.join(', ')})`;
});

test('from a static server as from the disk, the page asks for nothing but itself', async (page) => {
  const requests = [];
  const server = createServer((request, response) => {
    requests.push(request.url);
    if (request.url.split('?')[0] !== '/chronoluminax.html') {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': 'text/html' }).end(readFileSync(pagePath));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const seen = [];
  const listener = (m) => { if (m.method === 'Network.requestWillBeSent') seen.push(m.params.request.url); };
  page.browser.listeners.push(listener);
  try {
    await page.send('Network.enable');
    await page.setViewport(800, 600, 4);
    const { port } = server.address();
    await page.goto(`http://127.0.0.1:${port}/chronoluminax.html?at=10:58`);
    await page.waitFor(`window.chronoluminax && chronoluminax.state === 'preview'`, { what: 'the served page' });
    const expected = snapshot(native, '10:58');
    expect((await surface(page)).equals(expected), 'the served page differs from --snapshot --at 10:58');
    await load(page, '?at=10:58');
    expect((await surface(page)).equals(expected), 'the page from file:// differs from --snapshot --at 10:58');
  } finally {
    page.browser.listeners.splice(page.browser.listeners.indexOf(listener), 1);
    await page.send('Network.disable');
    server.close();
  }
  expectEqual(requests.join(' '), '/chronoluminax.html?at=10:58', 'requests to the server');
  // The WebAssembly is inlined: it is read from a data: address, never fetched.
  const inlined = seen.filter((u) => u.startsWith('data:'));
  const others = seen.filter((u) => !u.startsWith(`http://127.0.0.1:`) && !u.startsWith('file:') && !u.startsWith('data:'));
  expectEqual(others.join(' '), '', 'requests anywhere else');
  return `one request to the server, ${inlined.length} of data: addresses (the inlined WebAssembly), none elsewhere`;
});

test('?color=amber and ?colour=green light the pixels in the phosphor, on black bars', async (page) => {
  const expected = snapshot(native, '10:58');
  await page.setViewport(800, 600, 4);
  for (const [query, ink] of [['?at=10:58&color=amber', [255, 176, 0]], ['?at=10:58&colour=green', [0x33, 0xff, 0x66]]]) {
    await load(page, query);
    const canvas = await page.evaluate(ReadCanvas(5, 12, ink));
    expectEqual(canvas.bad + canvas.mixed, 0, `${query}: pixels neither black nor the ink`);
    expect(bits_of(canvas.bits).equals(expected), `${query}: the face differs from --snapshot`);
  }
  // A wider page: the 4:3 box in the middle, black bars beside it.
  await page.setViewport(1000, 600, 1);
  await load(page, '?at=10:58&color=amber');
  const bars = await page.evaluate(`(() => {
    const c = document.getElementById('screen');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let barLit = 0, boxLit = 0;
    for (let y = 0; y < c.height; y++) for (let x = 0; x < c.width; x++) {
      const o = (y * c.width + x) * 4, lit = d[o] + d[o + 1] + d[o + 2] > 0;
      if (x < 100 || x >= 900) barLit += lit; else boxLit += lit;
    }
    return { width: c.width, height: c.height, barLit, boxLit };
  })()`);
  expectEqual(`${bars.width} x ${bars.height}`, '1000 x 600', 'canvas size');
  expectEqual(bars.barLit, 0, 'lit pixels in the black bars');
  expect(bars.boxLit > 10000, `the box shows the face (${bars.boxLit} lit pixels)`);
  return 'amber ffb000 and green 33ff66 exact; a 1000 x 600 page shows an 800 x 600 box between black bars';
});

test('a bad ?at or ?color, or no canvas, is named on the page and nothing runs', async (page) => {
  await page.setViewport(800, 600, 1);
  const bad = [
    ['?at=25:00', "chronoluminax: bad time '25:00' for ?at; use HH:MM or HH:MM:SS, from 00:00 to 23:59:59"],
    ['?at=10:5', "chronoluminax: bad time '10:5' for ?at; use HH:MM or HH:MM:SS, from 00:00 to 23:59:59"],
    ['?color=pink', "chronoluminax: unknown colour 'pink' for ?color; use white, green or amber"],
    // A value is taken whole: a NUL does not cut it short.
    ['?at=10:58%00<x>', "chronoluminax: bad time '10:58\\x00<x>' for ?at; use HH:MM or HH:MM:SS, from 00:00 to 23:59:59"],
    // Given twice, which was meant cannot be told; under its two names too.
    ['?at=10:58&at=11:00', 'chronoluminax: ?at is given more than once; give it once'],
    ['?color=amber&colour=green', 'chronoluminax: ?color is given more than once; give it once'],
    ['?24-hour&24-hour', 'chronoluminax: ?24-hour is given more than once; give it once'],
    ['?24-hour=yes', "chronoluminax: ?24-hour takes no value ('yes' given)"],
  ];
  for (const [query, message] of bad) {
    await load(page, query);
    const status = await page.evaluate(`({ state: chronoluminax.state, shown: document.getElementById('message').textContent,
      hidden: document.getElementById('message').hidden })`);
    expectEqual(status.state, 'failed', `state of ${query}`);
    expectEqual(status.shown, message, `message of ${query}`);
    expectEqual(status.hidden, false, `message of ${query} hidden`);
  }
  // A browser that gives no canvas (blocked, say): the display cannot open, fatal error 5.
  const { identifier } = await page.send('Page.addScriptToEvaluateOnNewDocument',
    { source: 'HTMLCanvasElement.prototype.getContext = function() { return null; };' });
  try {
    await load(page, '');
  } finally {
    await page.send('Page.removeScriptToEvaluateOnNewDocument', { identifier });
  }
  const noCanvas = await page.evaluate(`({ state: chronoluminax.state, shown: document.getElementById('message').textContent })`);
  expectEqual(noCanvas.state, 'failed', 'state without a canvas');
  expectEqual(noCanvas.shown, 'chronoluminax: page: the browser gives no 2D canvas to draw on\nError 5 at pgm-ctr: 1001',
    'message without a canvas');
  return `${bad.length} bad addresses and a browser without a canvas, ${bad.length + 1} messages`;
});

test('the flow: build, title, a key, the clock, ESC, prompt, n, the clock again, ESC, y, a blank page', async (page) => {
  await page.setViewport(800, 600, 1);
  const recorded = await recorded_start(native);
  await load(page, '', { frameLog: true });
  expectEqual(await page.evaluate('chronoluminax.state'), 'running', 'state');

  // The start-up build, frame by frame as the native program draws it.
  await page.waitFor(`chronoluminax.textRows()[3].includes('CHRONOLUMINAX 2.51')`, { what: 'the title screen', timeout: 20000 });
  const title = await textOf(page);
  expectEqual(title[20].trim(), 'Press any key', 'row 21 of the title');
  const startLog = await frame_log(page);
  const build = startLog.slice(0, -1);  // the last frame is the title screen
  const nativeDigests = recorded.map(digest);
  expect(build.length >= 50, `only ${build.length} frames before the title`);
  for (let i = 0; i < build.length; i++) {
    expectEqual(build[i].digest, nativeDigests[i], `build frame ${i + 1} of ${build.length} against the native record`);
  }
  const buildSeconds = (build[build.length - 1].t - build[0].t) / 1000;
  // Paced by the display, not drawn at once: 60 frames a second at most.
  expect(buildSeconds >= (build.length - 1) / 61, `the build took only ${buildSeconds.toFixed(2)} s`);

  // A key without a character (a cursor key) starts the clock, whose face is --snapshot's.
  let mark = startLog.length;
  await page.press('ArrowUp');
  const started = await wait_for_frame(page, mark, () => true, 'the clock after the title');
  const atStart = rounded_reading(started.read);
  expectEqual(started.digest, digest(snapshot(native, atStart)), `the clock's first frame against --snapshot --at ${atStart}`);
  expect((await textOf(page)).every((row) => row.trim() === ''), 'text left on the clock');

  // ESC: the prompt alone on a cleared screen.
  await page.press('Escape');
  await page.waitFor(`chronoluminax.textRows()[11].includes('Quit program? (Y/N)')`, { what: 'the quit prompt' });
  const prompt = await textOf(page);
  expectEqual(prompt.filter((row) => row.trim() !== '').length, 1, 'rows of text on the prompt');
  expectEqual(lit_count(await surface(page)), await page.evaluate(`(() => {
    let n = 0; const b = atob(chronoluminax.surfaceBits());
    for (let y = 88; y < 96; y++) for (let x = 240; x < 392; x++) n += (b.charCodeAt(y * 80 + (x >> 3)) >> (7 - (x & 7))) & 1;
    return n; })()`), 'lit pixels outside the prompt line');

  // n: the clock again, redrawn in full.
  mark = (await frame_log(page)).length;
  await page.press('n');
  const again = await wait_for_frame(page, mark, () => true, 'the clock after n');
  const atAgain = rounded_reading(again.read);
  expectEqual(again.digest, digest(snapshot(native, atAgain)), `the redrawn clock against --snapshot --at ${atAgain}`);

  // ESC, y: the page cleared and the program ended.
  await page.press('Escape');
  await page.waitFor(`chronoluminax.textRows()[11].includes('Quit program?')`, { what: 'the second quit prompt' });
  await page.press('y');
  await page.waitFor(`chronoluminax.state === 'ended'`, { what: 'the end of the program' });
  expectEqual(lit_count(await surface(page)), 0, 'lit pixels on the surface after y');
  const canvasLit = await page.evaluate(`(() => { const c = document.getElementById('screen');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data; let n = 0;
    for (let i = 0; i < d.length; i += 4) n += d[i] + d[i + 1] + d[i + 2] > 0; return n; })()`);
  expectEqual(canvasLit, 0, 'lit canvas pixels after y');
  // Keys after the end reach nothing.
  const ended = (await frame_log(page)).length;
  await page.press('n');
  await sleep(300);
  expectEqual((await frame_log(page)).length, ended, 'frames after the end');

  // A reload starts it again.
  await load(page, '', { frameLog: true });
  await wait_for_frame(page, 0, (e) => e.seq >= 5, 'the build after a reload');
  expectEqual(await page.evaluate('chronoluminax.state'), 'running', 'state after a reload');
  return `${build.length} build frames in ${buildSeconds.toFixed(2)} s equal the native record's; clock at ${atStart} and ${atAgain} equal --snapshot`;
});

test('keys 1, 9 and 0 set the colon\'s on-time: a tenth, nine tenths, solid', async (page) => {
  await page.setViewport(800, 600, 1);
  await load(page, '', { frameLog: true });
  await page.waitFor(`chronoluminax.textRows()[20].includes('Press any key')`, { what: 'the title screen', timeout: 20000 });
  await page.press(' ');
  await wait_for_frame(page, 0, (e) => colon_change(e) === 'off', 'the first flash to end');

  // A key takes effect at the next flash; flashes starting a second after it show it. Where a
  // whole flash is wanted and the browser, on a loaded machine, has not yet drawn the end of
  // one when the time is up, its frames are waited for (at most 5 s more).
  const flashes = async (key, seconds, whole = true) => {
    const pressedAt = await page.evaluate('performance.timeOrigin + performance.now()');
    const since = pressedAt + 1000;
    const from = (await frame_log(page)).length;
    await page.press(key);
    await sleep(seconds * 1000);
    let entries = await frame_log(page, from);
    for (const end = Date.now() + 5000; whole && on_times(entries, since).length === 0 && Date.now() < end;) {
      await sleep(100);
      entries = await frame_log(page, from);
    }
    return { entries, since };
  };
  const one = await flashes('1', 2.4);
  const oneTimes = on_times(one.entries, one.since);
  expect(oneTimes.length >= 1, 'no whole flash after key 1');
  expect(oneTimes.every((t) => t >= 95 && t < 300), `on-times after key 1: ${oneTimes.map(Math.round)} ms`);

  const nine = await flashes('9', 3.4);
  const nineTimes = on_times(nine.entries, nine.since);
  expect(nineTimes.length >= 1, 'no whole flash after key 9');
  expect(nineTimes.every((t) => t >= 895 && t < 1000), `on-times after key 9: ${nineTimes.map(Math.round)} ms`);

  const zero = await flashes('0', 2.6, false);
  const offs = zero.entries.filter((e) => e.t >= zero.since && colon_change(e) === 'off');
  expectEqual(offs.length, 0, 'colon cleared after key 0');
  // Solid: the face with its colon, exactly as --snapshot draws the clock's start at the time
  // of the last change shown.
  const log = await frame_log(page);
  const at = rounded_reading(log[log.length - 1].read);
  const shown = await surface(page);
  const expected = snapshot(native, at);
  expect(shown.equals(expected), `the solid clock differs from --snapshot --at ${at} at ${first_difference(shown, expected)}`);

  // Every change so far (the title, the face built, the flashes) redrew only its part of the
  // smoothly scaled 800 x 600 box; the canvas must be what a whole new drawing gives, read
  // back beside it, and what a resize (which draws it all again) gives.
  const inParts = await page.evaluate(PartsAgainstWhole);
  expectEqual(inParts.differ, 0, `800 x 600: device pixels of the canvas drawn in parts unlike a whole drawing (first: ${inParts.first})`);
  const partial = await page.evaluate(CanvasDigest);
  await page.setViewport(801, 600, 1);
  await page.waitFor(`document.getElementById('screen').width === 801`, { what: 'the resize' });
  await page.setViewport(800, 600, 1);
  await page.waitFor(`document.getElementById('screen').width === 800`, { what: 'the resize back' });
  const whole = await page.evaluate(CanvasDigest);
  expectEqual(partial, whole, 'digest of the canvas drawn in parts against one drawn whole');
  // Sizes whose scale is neither whole nor the same on both axes, the box off the canvas's
  // corner: the flashes drawn in parts after a resize against a whole drawing.
  await page.press('1');
  for (const [width, height, ratio] of [[1000, 700, 1.5], [777, 555, 1.25]]) {
    await page.setViewport(width, height, ratio);
    const device = Math.round(width * ratio);
    await page.waitFor(`document.getElementById('screen').width === ${device}`, { what: `the resize to ${width} x ${height}` });
    const from = (await frame_log(page)).length;
    await wait_for_frame(page, from, (e) => colon_change(e) === 'on', `a flash at ${width} x ${height}`);
    const lit = (await frame_log(page)).length;
    await wait_for_frame(page, lit, (e) => colon_change(e) === 'off', `the flash to end at ${width} x ${height}`);
    const at = await page.evaluate(PartsAgainstWhole);
    expectEqual(at.differ, 0, `${at.size}: device pixels of the canvas drawn in parts unlike a whole drawing (first: ${at.first})`);
  }
  const mean = (list) => Math.round(list.reduce((a, b) => a + b, 0) / list.length);
  return `key 1: ${oneTimes.map(Math.round).join(', ')} ms; key 9: ${nineTimes.map(Math.round).join(', ')} ms (means ${mean(oneTimes)}, ${mean(nineTimes)}); key 0: no clear in 1.6 s; the canvas drawn in parts equals one drawn whole at 800 x 600, 1500 x 1050 and 971 x 694`;
});

test('keys give the characters and PC scan codes of the window', async (page) => {
  await load(page, '?at=10:58');
  const scan = (code) => 256 + code;
  const table = [
    [{ key: 'Escape' }, 27], [{ key: 'Enter' }, 13], [{ key: 'Backspace' }, 8], [{ key: 'Tab' }, 9],
    [{ key: ' ' }, 32], [{ key: 'a' }, 97], [{ key: 'A', shiftKey: true }, 65], [{ key: '~' }, 126],
    [{ key: '5' }, 53], [{ key: '0', code: 'Numpad0' }, 48],  // the keypad with Num Lock on types digits
    [{ key: 'F1' }, scan(59)], [{ key: 'F5' }, scan(63)], [{ key: 'F10' }, scan(68)], [{ key: 'F12' }, scan(134)],
    [{ key: 'Home' }, scan(71)], [{ key: 'ArrowUp' }, scan(72)], [{ key: 'PageUp' }, scan(73)],
    [{ key: 'ArrowLeft' }, scan(75)], [{ key: 'ArrowRight' }, scan(77)], [{ key: 'End' }, scan(79)],
    [{ key: 'ArrowDown' }, scan(80)], [{ key: 'PageDown' }, scan(81)], [{ key: 'Insert' }, scan(82)],
    [{ key: 'Delete' }, scan(83)],
    [{ key: 'Home', code: 'Numpad7' }, scan(71)],  // and without it moves as the cursor keys do
    // Nothing for the program: browser commands, modifiers alone, other scripts' letters.
    [{ key: '@', ctrlKey: true, altKey: true, modifierAltGraph: true }, 64],  // AltGr, as Ctrl+Alt
    [{ key: 'r', ctrlKey: true }, -1], [{ key: 'c', metaKey: true }, -1], [{ key: 'Shift' }, -1],
    [{ key: 'Control' }, -1], [{ key: 'é' }, -1], [{ key: 'Dead' }, -1], [{ key: 'Unidentified' }, -1],
    [{ key: 'Clear', code: 'Numpad5' }, -1],
  ];
  const got = await page.evaluate(`${JSON.stringify(table.map(([init]) => init))}.map((init) => chronoluminax.keyCode(init))`);
  const wrong = table.map(([init, expected], i) => (got[i] === expected ? '' : `${JSON.stringify(init)}: ${got[i]} instead of ${expected}`))
    .filter((line) => line !== '');
  expectEqual(wrong.join('; '), '', 'keys');
  return `${table.length} keys`;
});

test('F11, Alt+Enter and a double click toggle full screen; keys for it never reach the program, a click does', async (page) => {
  await page.setViewport(800, 600, 1);
  await load(page, '', { frameLog: true });
  await page.waitFor(`chronoluminax.textRows()[20].includes('Press any key')`, { what: 'the title screen', timeout: 20000 });
  const toggle_twice = async (name, toggle) => {
    const before = await page.evaluate('document.fullscreenElement !== null');
    await toggle();
    await page.waitFor(`(document.fullscreenElement !== null) === ${!before}`, { what: `${name} to toggle full screen`, timeout: 3000 });
    await toggle();
    await page.waitFor(`(document.fullscreenElement !== null) === ${before}`, { what: `${name} to toggle full screen back`, timeout: 3000 });
  };
  await toggle_twice('F11', () => page.press('F11'));
  await toggle_twice('Alt+Enter', () => page.press('Enter', { alt: true }));
  // Both went to the full screen only: the title screen is still waiting for a key.
  await sleep(200);
  expect((await textOf(page))[20].includes('Press any key'), 'a full-screen key reached the program and left the title');
  // A click is a key (a tablet has no other): the double click's first click starts the clock.
  await toggle_twice('a double click', () => page.doubleClick(400, 300));
  await page.waitFor(`chronoluminax.textRows().every((row) => row.trim() === '')`, { what: 'the clock after a click' });
  return 'each toggles on and off; F11 and Alt+Enter leave the title screen waiting, a click starts the clock';
});

test('?24-hour shows the hour of the day: with ?at= and running, as --24-hour --snapshot draws it', async (page) => {
  await page.setViewport(800, 600, 1);
  const times = ['00:05', '9:30', '13:45', '23:59:59'];
  for (const time of times) {
    const expected = snapshot(native, time, ['--24-hour']);
    for (const query of [`?24-hour&at=${time}`, `?at=${time}&24-hour=`]) {
      await load(page, query);
      expectEqual(await page.evaluate('chronoluminax.state'), 'preview', `state of ${query}`);
      const shown = await surface(page);
      expect(shown.equals(expected), `${query}: the surface differs from --24-hour --snapshot --at ${time} at ${first_difference(shown, expected)}`);
    }
    // The 12-hour face of the afternoon is another picture.
    if (time === '13:45') expect(!expected.equals(snapshot(native, time)), '13:45 is the same on both dials');
  }
  // Running: the clock's first face is the 24-hour one of its time.
  await load(page, '?24-hour', { frameLog: true });
  await page.waitFor(`chronoluminax.textRows()[20].includes('Press any key')`, { what: 'the title screen', timeout: 20000 });
  const mark = (await frame_log(page)).length;
  await page.press(' ');
  const started = await wait_for_frame(page, mark, () => true, 'the clock after the title');
  const at = rounded_reading(started.read);
  expectEqual(started.digest, digest(snapshot(native, at, ['--24-hour'])), `the clock's first frame against --24-hour --snapshot --at ${at}`);
  return `${times.length} faces of ?24-hour&at= equal --24-hour --snapshot; the running clock's at ${at} too`;
});

test('the page\'s icon is the desktop\'s, drawn from the numerals, inlined', async (page) => {
  await page.setViewport(800, 600, 1);
  await load(page, '?at=10:58');
  const href = await page.evaluate(`document.querySelector('link[rel="icon"]').href`);
  expect(href.startsWith('data:image/png;base64,'), `the icon is ${href.slice(0, 40)}`);
  // The desktop's icon at the same size, as the build draws it.
  const desktop = join(dirname(native), 'icons', 'hicolor', '64x64', 'apps', 'chronoluminax.png');
  expect(existsSync(desktop), `no desktop icon at ${desktop}`);
  const desktopUrl = 'data:image/png;base64,' + readFileSync(desktop).toString('base64');
  // Both decoded by the browser and compared pixel by pixel (a pixel's channels within 2, for
  // the canvas's premultiplied store of the half-transparent edge).
  const compared = await page.evaluate(`(async () => {
    const pixels = async (url) => {
      const image = new Image();
      image.src = url;
      await image.decode();
      const c = document.createElement('canvas');
      c.width = image.width; c.height = image.height;
      const g = c.getContext('2d');
      g.drawImage(image, 0, 0);
      return { width: image.width, height: image.height, data: g.getImageData(0, 0, c.width, c.height).data };
    };
    const a = await pixels(${JSON.stringify(href)}), b = await pixels(${JSON.stringify(desktopUrl)});
    let worst = 0, opaque = 0;
    for (let i = 0; i < a.data.length; i++) worst = Math.max(worst, Math.abs(a.data[i] - b.data[i]));
    for (let i = 3; i < a.data.length; i += 4) opaque += a.data[i] === 255;
    return { size: a.width + ' x ' + a.height, desktopSize: b.width + ' x ' + b.height, worst, opaque };
  })()`);
  expectEqual(compared.size, '64 x 64', 'the page icon\'s size');
  expectEqual(compared.desktopSize, '64 x 64', 'the desktop icon\'s size');
  expect(compared.worst <= 2, `the page's icon differs from the desktop's by up to ${compared.worst} in a channel`);
  expect(compared.opaque > 1000, `the icon is nearly empty (${compared.opaque} opaque pixels)`);
  return `64 x 64, a data: PNG, within ${compared.worst} of the desktop's in every channel (${compared.opaque} opaque pixels)`;
});

test('the screen is kept awake while the clock shows: asked for on the clock, let go at the prompt and the end', async (page) => {
  await page.setViewport(800, 600, 1);
  // The browser's Wake Lock, watched through the DevTools protocol: each request and each
  // release of a lock it hands out are logged (the lock itself stands in for the screen's).
  const { identifier } = await page.send('Page.addScriptToEvaluateOnNewDocument', { source: `
    window.clxWakeLog = [];
    Object.defineProperty(navigator, 'wakeLock', { configurable: true, value: {
      request: (type) => {
        clxWakeLog.push('request ' + type);
        const lock = new EventTarget();
        lock.released = false;
        lock.type = type;
        lock.release = () => {
          if (!lock.released) { lock.released = true; clxWakeLog.push('release'); lock.dispatchEvent(new Event('release')); }
          return Promise.resolve();
        };
        return Promise.resolve(lock);
      } } });` });
  let log;
  try {
    await load(page, '');
    const wakeLog = () => page.evaluate('clxWakeLog.join(", ")');
    await page.waitFor(`chronoluminax.textRows()[20].includes('Press any key')`, { what: 'the title screen', timeout: 20000 });
    expectEqual(await wakeLog(), '', 'the lock on the build and the title');
    await page.press(' ');
    await page.waitFor(`clxWakeLog.length === 1`, { what: 'the lock asked for on the clock' });
    expectEqual(await wakeLog(), 'request screen', 'the lock on the clock');
    await page.press('Escape');
    await page.waitFor(`chronoluminax.textRows()[11].includes('Quit program?')`, { what: 'the quit prompt' });
    await page.waitFor(`clxWakeLog.length === 2`, { what: 'the lock let go at the prompt' });
    await page.press('n');
    await page.waitFor(`clxWakeLog.length === 3`, { what: 'the lock asked for again on the clock' });
    await page.press('Escape');
    await page.waitFor(`chronoluminax.textRows()[11].includes('Quit program?')`, { what: 'the second quit prompt' });
    await page.press('y');
    await page.waitFor(`chronoluminax.state === 'ended'`, { what: 'the end of the program' });
    await page.waitFor(`clxWakeLog.length === 4`, { what: 'the lock let go at the end' });
    log = await wakeLog();
    expectEqual(log, 'request screen, release, request screen, release', 'the lock over the run');
    // After "yes", one line tells how to start again.
    const message = await page.evaluate(`({ text: document.getElementById('message').textContent, hidden: document.getElementById('message').hidden })`);
    expectEqual(message.text, 'The clock has ended. Reload the page to start it again.', 'the line after the end');
    expectEqual(message.hidden, false, 'the line after the end hidden');
  } finally {
    await page.send('Page.removeScriptToEvaluateOnNewDocument', { identifier });
  }
  // A browser without the Wake Lock: the clock runs as ever and the page says nothing of it.
  const without = await page.send('Page.addScriptToEvaluateOnNewDocument',
    { source: `Object.defineProperty(navigator, 'wakeLock', { configurable: true, value: undefined });` });
  try {
    await load(page, '');
    await page.waitFor(`chronoluminax.textRows()[20].includes('Press any key')`, { what: 'the title screen without a wake lock', timeout: 20000 });
    await page.press(' ');
    await page.waitFor(`chronoluminax.textRows().every((row) => row.trim() === '')`, { what: 'the clock without a wake lock' });
    await sleep(300);
    const status = await page.evaluate(`({ state: chronoluminax.state, hidden: document.getElementById('message').hidden })`);
    expectEqual(status.state, 'running', 'state without a wake lock');
    expectEqual(status.hidden, true, 'a message shown without a wake lock');
  } finally {
    await page.send('Page.removeScriptToEvaluateOnNewDocument', { identifier: without.identifier });
  }
  return `${log}; after the end the line to reload; without a wake lock the clock runs and nothing is said`;
});

// ---- run them ----
const browser = await Browser.launch();
let passed = 0, failed = 0;
try {
  for (const c of cases) {
    const started = Date.now();
    try {
      const detail = await c.body(browser.page);
      passed++;
      console.log(`ok - ${c.name} (${((Date.now() - started) / 1000).toFixed(1)} s)${detail ? `\n     ${detail}` : ''}`);
    } catch (error) {
      failed++;
      console.log(`not ok - ${c.name}\n     ${error instanceof Failure ? error.message : error.stack}`);
      const lines = browser.page.consoleLines.slice(-10);
      if (lines.length) console.log(`     page console:\n       ${lines.join('\n       ')}`);
    }
  }
} finally {
  await browser.close();
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
