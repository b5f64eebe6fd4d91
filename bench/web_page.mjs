// Figures of the browser build (printed, never asserted), on loopback in Debian's chromium with
// SwiftShader:
//   - the compressed bytes fetched before the first frame (a first visit, nothing cached)
//   - the first frame after navigation: cold, and warm from the service worker's copy
//   - CPU on the home page with the live scene: the page (every chromium process: page, GPU
//     process with SwiftShader) against the native game (its process, with Mesa's llvmpipe),
//     and the page's main-thread time per frame
//   - the sizes of the wasm, the start-up data and the script, raw and compressed
//
//   node bench/web_page.mjs --site build/web/site [--game build/ci/bin/velmora] [--seconds 10]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { spawn, execFileSync } from 'node:child_process';
import { startHost } from '../tests/web/static_host.mjs';
import { launch, DESKTOP } from '../tests/web/game_page.mjs';

const argv = process.argv.slice(2);
const option = (name, fallback) => { const i = argv.indexOf(name); return i >= 0 ? argv[i + 1] : fallback; };
const SITE = path.resolve(option('--site', 'build/web/site'));
const GAME = option('--game', null);
const SECONDS = Number(option('--seconds', '10'));
const RUNS = 3;
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const kb = (n) => `${(n / 1024).toFixed(0)} KiB`;
const mb = (n) => `${(n / 1048576).toFixed(2)} MiB`;

function ticks(pids) {
  let sum = 0;
  for (const pid of pids) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      sum += Number(f[11]) + Number(f[12]);
    } catch { /* gone */ }
  }
  return sum;
}
const HZ = Number(execFileSync('getconf', ['CLK_TCK']).toString());
function descendants(root) {
  const rows = execFileSync('ps', ['-eo', 'pid,ppid']).toString().trim().split('\n').slice(1)
    .map((l) => l.trim().split(/\s+/).map(Number));
  const out = new Set([root]);
  for (let grew = true; grew;) {
    grew = false;
    for (const [pid, ppid] of rows) if (out.has(ppid) && !out.has(pid)) { out.add(pid); grew = true; }
  }
  return [...out];
}

const host = await startHost(SITE);
const browser = await launch();

async function visit(context) {
  const page = await context.newPage();
  const from = Date.now();
  host.requests = [];
  await page.goto(host.url);
  await page.waitForFunction(() => window.Module && Module.velmoraFrames > 0, null, { timeout: 60000 });
  const [first, origin, steps] = await page.evaluate(() => [Module.velmoraFirstFrame, performance.timeOrigin,
    performance.getEntriesByType('mark').filter((m) => m.name.startsWith('velmora ')).map((m) => [m.name.slice(8), m.startTime])]);
  const firstAt = origin + first;
  const bytes = host.requests.filter((r) => r.at <= firstAt).reduce((s, r) => s + r.bytes, 0);
  return { page, first, bytes, from, steps };
}

// Cold: a fresh profile each time, nothing cached, no service worker.
const cold = [], coldBytes = [];
for (let i = 0; i < RUNS; i++) {
  const context = await browser.newContext(DESKTOP);
  const v = await visit(context);
  cold.push(v.first); coldBytes.push(v.bytes);
  await context.close();
}
// Warm: the service worker holds the build (the entry page still asks the network first).
const warm = [], warmSteps = [];
{
  const context = await browser.newContext(DESKTOP);
  const v = await visit(context);
  await v.page.evaluate(async () => {
    await navigator.serviceWorker.ready;
    if (!navigator.serviceWorker.controller)
      await new Promise((r) => navigator.serviceWorker.addEventListener('controllerchange', r, { once: true }));
  });
  await v.page.close();
  for (let i = 0; i < RUNS; i++) {
    const w = await visit(context);
    warm.push(w.first);
    warmSteps.push(w.steps);
    await w.page.close();
  }
  await context.close();
}

// The home page with its live scene, for SECONDS.
let pageCpu = null, pageFrameMs = null, pageFps = null;
{
  const context = await browser.newContext(DESKTOP);
  const { page } = await visit(context);
  await page.waitForTimeout(2000);
  const cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable');
  const task = async () => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
  const pids = descendants(process.pid).filter((p) => p !== process.pid);  // the browser this script started
  const t0 = ticks(pids), task0 = await task(), f0 = await page.evaluate(() => Module.velmoraFrames);
  await page.waitForTimeout(SECONDS * 1000);
  const t1 = ticks(pids), task1 = await task(), f1 = await page.evaluate(() => Module.velmoraFrames);
  pageCpu = ((t1 - t0) / HZ) / SECONDS * 100;
  pageFrameMs = ((task1 - task0) * 1000) / Math.max(1, f1 - f0);
  pageFps = (f1 - f0) / SECONDS;
  await context.close();
}
await browser.close();
await host.close();

// The native game on the same page, a fresh trial on SDL's offscreen driver at 1280 x 720.
let nativeCpu = null;
if (GAME && fs.existsSync(GAME)) {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'velmora-bench-'));
  const game = spawn(GAME, ['--windowed'], {
    stdio: 'ignore',
    env: { ...process.env, HOME: home, XDG_DATA_HOME: `${home}/data`, XDG_CONFIG_HOME: `${home}/config`,
           SDL_VIDEODRIVER: 'offscreen', SDL_AUDIODRIVER: 'dummy' },
  });
  await new Promise((r) => setTimeout(r, 4000));
  const t0 = ticks([game.pid]);
  await new Promise((r) => setTimeout(r, SECONDS * 1000));
  nativeCpu = ((ticks([game.pid]) - t0) / HZ) / SECONDS * 100;
  game.kill('SIGTERM');
  fs.rmSync(home, { recursive: true, force: true });
}

const size = (glob) => {
  const name = fs.readdirSync(SITE).find((n) => n.startsWith('velmora.') && n.endsWith(glob));
  const f = path.join(SITE, name);
  return `${mb(fs.statSync(f).size)} raw, ${mb(fs.statSync(f + '.gz').size)} gzip, ${mb(fs.statSync(f + '.br').size)} brotli`;
};
console.log('web page, SwiftShader on loopback, 1280 x 720');
console.log(`  bytes before the first frame (first visit, brotli): ${mb(median(coldBytes))}`);
console.log(`  first frame after navigation, cold: ${median(cold).toFixed(0)} ms (of ${cold.map((x) => x.toFixed(0)).join(', ')})`);
console.log(`  first frame after navigation, warm (service worker): ${median(warm).toFixed(0)} ms (of ${warm.map((x) => x.toFixed(0)).join(', ')})`);
const middle = warmSteps[warm.indexOf(median(warm))] || [];
console.log(`    warm start, step by step: ${middle.map(([n, t]) => `${n} ${t.toFixed(0)} ms`).join(', ')}, first frame ${median(warm).toFixed(0)} ms`);
console.log(`  home page: ${pageFps.toFixed(1)} frames/s, page main thread ${pageFrameMs.toFixed(2)} ms a frame, all chromium processes ${pageCpu.toFixed(0)}% of a core`);
if (nativeCpu !== null) console.log(`  native game, same page (offscreen, llvmpipe): ${nativeCpu.toFixed(0)}% of a core`);
console.log(`  wasm: ${size('.wasm')}`);
console.log(`  start-up data: ${size('.data')}`);
console.log(`  script: ${size('.js')}`);
