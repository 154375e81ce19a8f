#!/usr/bin/env node
// Screenshots of the web page in headless Chromium: the title screen, the running clock, the
// amber face and the clock in full screen, as PNG files in OUTDIR.
// Usage: scripts/web-screenshots.mjs [PAGE] [OUTDIR]   (defaults: build/web/chronoluminax.html, docs)
import { writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { Browser } from '../tests/web/cdp.mjs';

const page = resolve(process.argv[2] ?? 'build/web/chronoluminax.html');
const out = process.argv[3] ?? 'docs';
const url = pathToFileURL(page).href;
// A wide display, so that full screen shows the 4:3 box between black bars.
const browser = await Browser.launch({ width: 960, height: 720, extraArgs: ['--screen-info={1280x720}'] });
const p = browser.page;
const shot = async (name) => {
  const file = join(out, `screenshot-web-${name}.png`);
  writeFileSync(file, await p.screenshot());
  console.log(file);
};
try {
  await p.setViewport(960, 720);
  await p.goto(url);
  await p.waitFor(`window.chronoluminax && chronoluminax.textRows()[20].includes('Press any key')`, { timeout: 20000 });
  await shot('title');
  await p.press(' ');
  // The colon lit: just after the start of a second.
  await p.waitFor(`chronoluminax.textRows().every((r) => r.trim() === '')`);
  await p.waitFor(`(() => { const ms = (performance.timeOrigin + performance.now()) % 1000; return ms > 540 && ms < 600; })()`,
    { interval: 5, timeout: 3000 });
  await shot('clock');
  await p.goto(url + '?at=10:58&color=amber');
  await p.waitFor(`chronoluminax.state === 'preview'`);
  await shot('amber');
  // Full screen on a wide 1280 x 720 display: the 4:3 box between black bars.
  await p.send('Emulation.clearDeviceMetricsOverride');
  await p.goto(url + '?at=10:58');
  await p.waitFor(`chronoluminax.state === 'preview'`);
  await p.press('F11');
  await p.waitFor('document.fullscreenElement !== null', { timeout: 3000 });
  await new Promise((r) => setTimeout(r, 300));
  console.log('full screen:', await p.evaluate(`JSON.stringify({ screen: [screen.width, screen.height], page: [innerWidth, innerHeight] })`));
  await shot('fullscreen');
} finally {
  await browser.close();
}
