#!/usr/bin/env node
// What the running clock costs in a browser tab while nobody touches it: headless Chromium
// shows the page, the clock is started, and for SECONDS nothing at all is asked of the page
// (no DevTools call either) while /proc is read for every process of the browser. Then the
// page's own counts and Chromium's performance metrics are read once. The same is measured
// for an empty page, so that what the browser does by itself can be told apart, and for the
// floor, bench/floor_page.html: a canvas page that does only the colon's edges.
//
// Usage: bench/web_idle.mjs [--page build/web/chronoluminax.html] [--seconds 60] [--size 800x600]
import { readFileSync, readdirSync, writeFileSync, mkdtempSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { Browser } from '../tests/web/cdp.mjs';

function argument(name, fallback) {
  const i = process.argv.indexOf(name);
  return i > 0 ? process.argv[i + 1] : fallback;
}
const pagePath = resolve(argument('--page', 'build/web/chronoluminax.html'));
const seconds = Number(argument('--seconds', '60'));
const [width, height] = argument('--size', '800x600').split('x').map(Number);
const ticksPerSecond = 100;  // USER_HZ on Linux

// Every process under pid (the browser and its renderer, GPU and utility processes).
function descendants(pid) {
  const children = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(name));
    } catch { /* gone */ }
  }
  const all = [pid];
  for (let i = 0; i < all.length; i++) all.push(...(children.get(all[i]) ?? []));
  return all;
}

// Processor time (schedstat, in ticks of 1/100 s but counted in nanoseconds) and voluntary
// context switches (wake-ups) of each thread.
function reading(pids) {
  const per = new Map();
  for (const pid of pids) {
    let ticks = 0, switches = 0;
    try {
      for (const tid of readdirSync(`/proc/${pid}/task`)) {
        const sched = readFileSync(`/proc/${pid}/task/${tid}/schedstat`, 'utf8');
        ticks += Number(sched.split(' ')[0]) / 1e9 * ticksPerSecond;
        const status = readFileSync(`/proc/${pid}/task/${tid}/status`, 'utf8');
        switches += Number(/voluntary_ctxt_switches:\s+(\d+)/.exec(status)[1]);
      }
      const cmd = readFileSync(`/proc/${pid}/cmdline`, 'utf8');
      const type = /--type=([a-z-]+)/.exec(cmd)?.[1] ?? 'browser';
      per.set(pid, { type, ticks, switches });
    } catch { /* gone */ }
  }
  return per;
}

function difference(before, after) {
  const byType = {};
  for (const [pid, a] of after) {
    const b = before.get(pid);
    if (!b) continue;
    const t = (byType[a.type] ??= { ticks: 0, switches: 0 });
    t.ticks += a.ticks - b.ticks;
    t.switches += a.switches - b.switches;
  }
  return byType;
}

async function metrics(page) {
  const { metrics: list } = await page.send('Performance.getMetrics');
  return Object.fromEntries(list.map((m) => [m.name, m.value]));
}

async function measure(browser, url, start) {
  const page = browser.page;
  await page.send('Performance.enable', { timeDomain: 'timeTicks' });
  await page.goto(url);
  if (start) await start(page);
  await new Promise((r) => setTimeout(r, 3000));  // settle
  const pids = descendants(browser.child.pid);
  const wakeups = () => page.evaluate('window.chronoluminax ? chronoluminax.wakeups : 0');
  const w0 = await wakeups();
  const m0 = await metrics(page);
  const before = reading(pids);
  await new Promise((r) => setTimeout(r, seconds * 1000));
  const after = reading(pids);
  const m1 = await metrics(page);
  const w1 = await wakeups();
  return { processes: difference(before, after), metrics: m0, metricsAfter: m1, wakeups: w1 - w0 };
}

const renderers = {};  // name -> share of a core of the renderer processes
function report(name, result, extra = '') {
  renderers[name] = 100 * (result.processes.renderer?.ticks ?? 0) / ticksPerSecond / seconds;
  const lines = [`${name}:`];
  let ticks = 0, switches = 0;
  for (const [type, v] of Object.entries(result.processes).sort()) {
    ticks += v.ticks;
    switches += v.switches;
    lines.push(`  ${type.padEnd(9)} ${(100 * v.ticks / ticksPerSecond / seconds).toFixed(3).padStart(7)} % of a core, ` +
               `${(v.switches / seconds).toFixed(1).padStart(6)} wake-ups/s`);
  }
  lines.push(`  all       ${(100 * ticks / ticksPerSecond / seconds).toFixed(3).padStart(7)} % of a core, ${(switches / seconds).toFixed(1).padStart(6)} wake-ups/s`);
  const d = (k) => result.metricsAfter[k] - result.metrics[k];
  lines.push(`  page main thread: tasks ${(1000 * d('TaskDuration') / seconds).toFixed(2)} ms/s, script ${(1000 * d('ScriptDuration') / seconds).toFixed(2)} ms/s, ` +
             `layout ${(1000 * d('LayoutDuration') / seconds).toFixed(3)} ms/s, style ${(1000 * d('RecalcStyleDuration') / seconds).toFixed(3)} ms/s`);
  if (extra) lines.push(extra);
  console.log(lines.join('\n'));
}

const empty = mkdtempSync(join(tmpdir(), 'clx-empty-'));
writeFileSync(join(empty, 'empty.html'), '<!doctype html><title>empty</title><body style="background:#000">');

console.log(`page ${pagePath}: ${statSync(pagePath).size} bytes; ${seconds} s each, a ${width} x ${height} page in headless Chromium with --disable-gpu`);
let browser = await Browser.launch({ width, height });
try {
  report('empty page', await measure(browser, pathToFileURL(join(empty, 'empty.html')).href));
} finally {
  await browser.close();
}

// The clock started and left alone; with the frame log, the colon's timing is read at the end
// (the log's digests cost the page some work of their own, so the cost is measured without it).
async function clock(withLog) {
  const browser = await Browser.launch({ width, height });
  try {
    const page = browser.page;
    if (withLog) await page.send('Page.addScriptToEvaluateOnNewDocument', { source: 'window.clxFrameLog = [];' });
    const result = await measure(browser, pathToFileURL(pagePath).href, async (p) => {
      await p.waitFor(`window.chronoluminax && chronoluminax.textRows()[20].includes('Press any key')`, { timeout: 20000 });
      await p.press(' ');
      await p.waitFor(`chronoluminax.textRows().every((r) => r.trim() === '')`);
    });
    if (!withLog) return report('running clock', result, `  program: ${(result.wakeups / seconds).toFixed(2)} wait ends/s`);
    const log = await page.evaluate('clxFrameLog.map((e) => [e.t, e.added, e.removed, e.rect])');
    const onsets = [];
    const onTimes = [];
    let onAt = null;
    for (const [t, added, removed, rect] of log) {
      const colon = rect && rect[2] - rect[0] === 20 && rect[1] === 77 && rect[3] === 121;
      if (colon && added > 0 && removed === 0) {
        onAt = t;
        onsets.push(((t % 1000) + 500) % 1000);  // ms after the .500 instant
      } else if (colon && removed > 0 && added === 0 && onAt !== null) {
        onTimes.push(t - onAt);
        onAt = null;
      }
    }
    const stats = (list) => list.length === 0 ? 'none' :
      `mean ${(list.reduce((a, b) => a + b, 0) / list.length).toFixed(2)} ms, max ${Math.max(...list).toFixed(2)} ms (${list.length})`;
    report('running clock with the frame log', result,
      `  program: ${(result.wakeups / seconds).toFixed(2)} wait ends/s; colon onset after .500: ${stats(onsets.slice(-seconds))}; ` +
      `on-time (key 5): ${stats(onTimes.slice(-seconds))}`);
  } finally {
    await browser.close();
  }
}

// The floor: a canvas page that fills the colon's two dots at each .500 and .000, nothing else.
const floorPage = resolve(new URL('.', import.meta.url).pathname, 'floor_page.html');
browser = await Browser.launch({ width, height });
try {
  report('floor page (bench/floor_page.html)', await measure(browser, pathToFileURL(floorPage).href));
} finally {
  await browser.close();
}

try {
  await clock(false);
  await clock(true);
} finally {
  rmSync(empty, { recursive: true, force: true });
}
const over = (name) => renderers[name] - renderers['empty page'];
const clockOver = over('running clock'), floorOver = over('floor page (bench/floor_page.html)');
console.log(`renderer above the empty page: the clock ${clockOver.toFixed(3)} %, the floor ${floorOver.toFixed(3)} %, ` +
            `${floorOver > 0 ? (clockOver / floorOver).toFixed(2) : '-'} x (goal <= 1.1 x)`);
