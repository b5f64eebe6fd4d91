// The browser build in a real browser (Debian's chromium through playwright-core, WebGL 2 on
// SwiftShader): a desktop page and a phone, held sideways and upright.
//
//   node tests/web/browser_test.mjs --site DIR [--drive velmora-drive] [--server velmora-server] [--out DIR]
//
// Each case prints "ok", "skip" (with why) or "FAIL"; the exit status is 1 when any failed.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { spawn, spawnSync, execFileSync } from 'node:child_process';
import { startHost } from './static_host.mjs';
import { GamePage, launch, launchKept, chromiumPath, pictureDifference, DESKTOP, PHONE, PHONE_UPRIGHT } from './game_page.mjs';

const argv = process.argv.slice(2);
const option = (name) => { const i = argv.indexOf(name); return i >= 0 ? path.resolve(argv[i + 1]) : null; };
const SITE = option('--site');
const DRIVE = option('--drive');
const SERVER = option('--server');
const OUT = option('--out') || fs.mkdtempSync(path.join(os.tmpdir(), 'velmora-web-'));
fs.mkdirSync(OUT, { recursive: true });
if (!SITE || !fs.existsSync(path.join(SITE, 'index.html'))) {
  console.error('browser_test: --site must name the built site folder (build/web/site)');
  process.exit(2);
}
if (!chromiumPath()) { console.error('browser_test: no chromium on PATH (set VELMORA_CHROMIUM)'); process.exit(2); }

class Skip extends Error {}
const cases = [];
const test = (name, body) => cases.push({ name, body });
const check = (ok, what) => { if (!ok) throw new Error(what); };

let host, browser;

test('desktop: the first frame draws the home page as the native build does', async () => {
  if (!DRIVE) throw new Skip('no --drive: the native build is needed to compare with');
  // The native game in the same state: a fresh local trial at this moment, at the page's size.
  const script = path.join(OUT, 'home.drive');
  fs.writeFileSync(script, `size 1280 720\nclock ${Math.floor(Date.now() / 1000)}\nstart\nexpect-text "领养这只龟"\nwait 1.5\nshot native_home.png\n`);
  const run = spawnSync(DRIVE, ['--out', OUT, script], { env: { ...process.env, SDL_AUDIODRIVER: 'dummy', SDL_VIDEODRIVER: 'offscreen' } });
  check(run.status === 0, `velmora-drive failed: ${run.stderr}`);
  const context = await browser.newContext(DESKTOP);
  const g = await GamePage.open(context, host.url);
  await g.find('领养这只龟');
  await g.page.waitForTimeout(1500);
  const web = await g.shot(path.join(OUT, 'web_home.png'));
  const native = fs.readFileSync(path.join(OUT, 'native_home.png'));
  const d = await pictureDifference(context, web, native);
  console.log(`    home page: mean difference ${d.mean?.toFixed(2)} of 255, ${(100 * d.far).toFixed(1)}% of pixels far off`);
  check(!d.size, `the pictures differ in size: ${d.size}`);
  // The turtle swims its own way in each and the water moves: a small difference only.
  check(d.mean < 6 && d.far < 0.08, 'the web page draws the home page unlike the native build');
  check(g.errors.length === 0, `page errors: ${g.errors}`);
  await context.close();
});

test('phone: adopt and feed by touch, drag and pinch a decor piece, and find turtle and journal after a reload', async () => {
  const context = await browser.newContext(PHONE);
  const g = await GamePage.open(context, host.url);
  check(g.touch, 'the phone page has no touch');
  // Drawn at the phone's own pixels, so text stays sharp.
  const canvas = await g.page.evaluate(() => [document.getElementById('canvas').width, document.getElementById('canvas').height]);
  check(canvas[0] === 844 * 3 && canvas[1] === 390 * 3, `the canvas is ${canvas} pixels, not the page's size times its pixel ratio`);
  await g.tap('领养这只龟');
  const adopted = await g.find('已经安家', { part: true });
  const name = adopted.text.replace('已经安家', '');
  await g.tap('投喂');
  await g.find('已投下龟粮');
  await g.tap('造景');
  await g.tap('晒背石');
  await g.tap('放入生态缸');
  await g.committed();
  let save = await g.save();
  const before = save.tanks[save.slot][0];
  check(before && before.item, 'no piece was placed in the tank');
  // The piece lies at its fractions of the scene; the scene's corners hold its expand button (top
  // right) and its place label (bottom left), each a margin of 16 design units in.
  const expand = await g.find('沉浸观察');
  const pond = await g.find('池塘生态缸');
  const margin = (16 * expand.w) / 44;
  const left = pond.x - margin, right = expand.x + expand.w + margin;
  const top = expand.y - margin, bottom = pond.y + pond.h + margin;
  const at = (fx, fy) => ({ x: left + fx * (right - left), y: top + fy * (bottom - top) });
  await g.drag(at(before.x, before.y), at(Math.min(0.9, before.x + 0.2), Math.min(0.9, before.y + 0.15)));
  await g.committed();
  save = await g.save();
  const after = save.tanks[save.slot][0];
  check(Math.abs(after.x - before.x) > 0.05, `the drag did not move the piece (${before.x},${before.y} -> ${after.x},${after.y})`);
  // Two fingers apart on the piece: it grows.
  await g.pinch(at(after.x, after.y), 40, 140);
  await g.committed();
  const grown = (await g.save()).tanks[save.slot][0];
  check(grown.size_pct > after.size_pct, `the pinch did not grow the piece (${after.size_pct}% -> ${grown.size_pct}%)`);
  await g.tap('完成');
  await g.committed();
  await g.reload();
  await g.find(`查看 ${name} 的档案`);
  await g.tap('手账');
  await g.find('水边投喂', { part: true });
  save = await g.save();
  check(Math.abs(save.tanks[save.slot][0].x - after.x) < 1e-9, 'the moved piece is not where it was left');
  await g.shot(path.join(OUT, 'phone_journal.png'));
  check(g.errors.length === 0, `page errors: ${g.errors}`);
  await context.close();
});

const PHOTOS = '/libsdl/Velmora/TurtleVelmora/photos';
const photos = (g) => g.page.evaluate((dir) => {
  try { return Module.FS.readdir(dir).filter((n) => n.endsWith('.jpg')); } catch { return []; }
}, PHOTOS);

test('phone: the local save and a photo survive a killed browser', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'velmora-profile-'));
  let context = await launchKept(dir, PHONE);
  let g = await GamePage.open(context, host.url);
  await g.tap('领养这只龟');
  const name = (await g.find('已经安家', { part: true })).text.replace('已经安家', '');
  await g.committed();
  // The photo's JPEG is written after its action's save: the page's sweep of the folder stores it.
  await g.tap('留影');
  await g.find('照片已收入生活手账');
  const taken = await photos(g);
  check(taken.length === 1, `the photo was not written (${taken})`);
  const done = await g.page.evaluate(() => Module.velmoraCommitsDone);
  await g.page.waitForFunction((n) => Module.velmoraCommitsDone > n + 1, done, { timeout: 25000 });
  await g.committed();
  // No unload, no page hide: the browser process dies as a phone kills a tab.
  const pid = await findBrowserPid(dir);
  process.kill(pid, 'SIGKILL');
  await new Promise((r) => setTimeout(r, 500));
  context = await launchKept(dir, PHONE);
  g = await GamePage.open(context, host.url);
  await g.find(`查看 ${name} 的档案`);
  check(JSON.stringify(await photos(g)) === JSON.stringify(taken), 'the photo did not survive the killed browser');
  await context.close();
  fs.rmSync(dir, { recursive: true, force: true });
});

test('phone: a hidden tab (switched away, or closing) flushes the save to IndexedDB', async () => {
  const context = await browser.newContext(PHONE);
  const g = await GamePage.open(context, host.url);
  await g.tap('领养这只龟');
  await g.committed();
  const before = await g.page.evaluate(() => Module.velmoraCommits);
  // No animation frame comes to a hidden tab: the page layer must save from the event itself.
  await g.page.evaluate(() => {
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
    document.dispatchEvent(new Event('visibilitychange'));
  });
  await g.committed();
  check((await g.page.evaluate(() => Module.velmoraCommits)) > before, 'hiding the tab committed nothing');
  await context.close();
});

async function findBrowserPid(profile) {
  const out = execFileSync('ps', ['-eo', 'pid,args']).toString().split('\n');
  const line = out.find((l) => l.includes(`--user-data-dir=${profile}`) && !l.includes('--type='));
  if (!line) throw new Error('the browser process was not found');
  return Number(line.trim().split(/\s+/)[0]);
}

test('desktop: a second tab finds the save held by the first, browses without saving, and can end', async () => {
  const context = await browser.newContext(DESKTOP);
  const first = await GamePage.open(context, host.url);
  const second = await GamePage.open(context, host.url);
  await second.find('苔湾已在另一个窗口中打开');
  await second.tap('退出');
  await second.page.waitForFunction(() => document.body.classList.contains('velmora-closed'));
  // The first tab goes on playing and saving.
  await first.tap('领养这只龟');
  await first.find('已经安家', { part: true });
  await first.committed();
  await context.close();
});

test('phone: a failed commit (a full quota) is told, retried, and told again when it works', async () => {
  const context = await browser.newContext(PHONE);
  const g = await GamePage.open(context, host.url);
  await g.page.evaluate(() => { Module.velmoraCommitFault = 1; });
  await g.tap('领养这只龟');
  await g.find('进度未能保存：磁盘已满，下次操作时再试', { timeout: 10000 });
  await g.page.evaluate(() => { Module.velmoraCommitFault = 0; });
  await g.find('存档恢复正常，进度已保存', { timeout: 15000 });
  await g.committed();
  await g.reload();
  await g.find('已经安家', { part: true, timeout: 1 }).catch(() => {});
  check(await g.has('的档案', true), 'the adoption was not stored after the quota freed up');
  await context.close();
});

test('phone: the frame keeps to the safe area, and the back gesture closes a sheet', async () => {
  const context = await browser.newContext(PHONE);
  const g = await GamePage.open(context, host.url);
  const logo = await g.find('苔 湾');
  // A notch on the left and a gesture bar on the right, as a phone's CSS insets report them.
  await g.page.evaluate(() => {
    document.documentElement.style.setProperty('--velmora-safe-left', '47px');
    document.documentElement.style.setProperty('--velmora-safe-right', '34px');
  });
  await g.page.setViewportSize({ width: 843, height: 390 });
  await g.page.waitForTimeout(600);
  const inset = await g.find('苔 湾');
  const gear = await g.find('游戏设置与账号');
  // The frame starts at the inset and shrinks a little to fit the narrower width.
  check(inset.x >= logo.x + 35, `the frame did not move inside the left inset (logo at ${logo.x}, then ${inset.x})`);
  check(gear.x + gear.w <= 843 - 34, `the frame is not inside the right inset (settings end at ${gear.x + gear.w})`);
  await g.tap('游戏设置与账号');
  await g.find('PREFERENCES');
  await g.page.goBack();
  await g.page.waitForTimeout(500);
  check(!(await g.has('PREFERENCES')), 'the back gesture did not close the sheet');
  check(g.page.url().startsWith(host.url), 'the back gesture left the game');
  await context.close();
});

test('phone upright: the turn-your-phone picture covers the game', async () => {
  const context = await browser.newContext(PHONE_UPRIGHT);
  const page = await context.newPage();
  await page.goto(host.url);
  await page.waitForFunction(() => window.Module && Module.velmoraFrames > 0, null, { timeout: 30000 });
  const shown = await page.evaluate(() => {
    const card = document.getElementById('velmora-turn');
    const r = card.getBoundingClientRect();
    return getComputedStyle(card).display !== 'none' && r.width >= innerWidth && r.height >= innerHeight;
  });
  check(shown, 'no turn-your-phone picture when held upright');
  await page.screenshot({ path: path.join(OUT, 'phone_upright.png') });
  await page.setViewportSize({ width: 844, height: 390 });
  await page.waitForTimeout(300);
  check(await page.evaluate(() => getComputedStyle(document.getElementById('velmora-turn')).display === 'none'),
        'the picture stays when the phone is turned');
  await context.close();
});

test('login: a handle typed through a Chinese input method arrives composed, once, above the keyboard', async () => {
  const context = await browser.newContext(PHONE);
  const g = await GamePage.open(context, host.url);
  await g.tap('游戏设置与账号');
  await g.tap('登录或注册');
  await g.tap('3–24 位字母、数字或下划线');
  await g.page.waitForFunction(() => document.activeElement && document.activeElement.id === 'velmora-text');
  const cdp = await context.newCDPSession(g.page);
  // Pinyin being composed, then the phrase the player picks.
  await cdp.send('Input.imeSetComposition', { text: 'gui', selectionStart: 3, selectionEnd: 3 });
  await g.page.waitForTimeout(200);
  await cdp.send('Input.imeSetComposition', { text: 'guiyou', selectionStart: 6, selectionEnd: 6 });
  await g.page.waitForTimeout(200);
  await cdp.send('Input.insertText', { text: '龟友' });
  await g.page.waitForTimeout(300);
  await g.page.keyboard.type('_7');
  await g.page.waitForTimeout(300);
  await g.find('龟友_7');
  await g.page.keyboard.press('Backspace');
  const field = await g.find('龟友_');
  // The on-screen keyboard covers the lower half: the focused field moves up above it.
  await g.page.evaluate(() => { Module.velmoraKeyboardHeight = 200; });
  await g.page.waitForTimeout(500);
  const lifted = await g.find('龟友_');
  check(lifted.y + lifted.h <= 390 - 200, `the field stays under the keyboard (bottom at ${lifted.y + lifted.h})`);
  await g.page.evaluate(() => { Module.velmoraKeyboardHeight = 0; });
  await g.page.waitForTimeout(500);
  check(Math.abs((await g.find('龟友_')).y - field.y) < 1, 'the field does not come back down with the keyboard gone');
  await g.shot(path.join(OUT, 'login_composed.png'));
  await context.close();
});

test('offline: a second visit starts from the service worker with the network gone', async () => {
  const context = await browser.newContext(DESKTOP);
  const g = await GamePage.open(context, host.url);
  await g.page.evaluate(async () => {
    const reg = await navigator.serviceWorker.ready;
    if (!navigator.serviceWorker.controller)
      await new Promise((r) => navigator.serviceWorker.addEventListener('controllerchange', r, { once: true }));
    return !!reg.active;
  });
  host.offline = true;
  try {
    await g.reload();
    await g.find('领养这只龟');
  } finally {
    host.offline = false;
  }
  await context.close();
});

test('online: the page served by velmora-server registers, acts and applies the reply', async () => {
  if (!SERVER) throw new Skip('no --server given');
  const help = spawnSync(SERVER, ['--help']).stdout.toString();
  if (!help.includes('--web-dir')) throw new Skip('this velmora-server has no --web-dir to serve the page from');
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'velmora-online-'));
  const port = 20000 + Math.floor(Math.random() * 20000);
  const server = spawn(SERVER, ['--listen', `127.0.0.1:${port}`, '--database', `sqlite:${dir}/v.db`, '--web-dir', SITE,
                                '--access-log', ''], { stdio: 'ignore' });
  try {
    const url = `http://127.0.0.1:${port}/`;
    for (let i = 0; i < 100; i++) {
      try { if ((await fetch(url)).ok) break; } catch { /* not yet */ }
      await new Promise((r) => setTimeout(r, 100));
    }
    const context = await browser.newContext(DESKTOP);
    const g = await GamePage.open(context, url);
    await g.tap('游戏设置与账号');
    await g.tap('登录或注册');
    await g.tap('新用户注册');
    await g.tap('3–24 位字母、数字或下划线');
    const handle = 'web_' + Date.now().toString(36);
    await g.page.keyboard.type(handle);
    await g.page.keyboard.press('Enter');
    await g.page.keyboard.type('tortoise-shell-42');
    await g.page.keyboard.press('Enter');
    // The new account's first meeting: a starter adopted, its first meal, the welcome gift, each a
    // mutation whose reply the page applies (the later ones patches against the state it holds).
    const adopt = await g.find('领养', { part: true, timeout: 20000 });
    await g.tapAt(adopt.x + adopt.w / 2, adopt.y + adopt.h / 2);
    const settled = await g.find('已经安家', { part: true, timeout: 15000 });
    const name = settled.text.replace('已经安家', '');
    const fed = await g.find('投喂', { part: true });
    await g.tapAt(fed.x + fed.w / 2, fed.y + fed.h / 2);
    await g.find('已投下龟粮', { timeout: 15000 });
    await g.tap('领取礼包，进入龟房');
    await g.find(`查看 ${name} 的档案`, { timeout: 15000 });
    await g.shot(path.join(OUT, 'online_home.png'));
    // The account's state is the server's: the local trial's save from before the login is untouched.
    const trial = await g.save();
    check(!trial || Object.keys(trial.turtles || {}).length === 0, 'the online adoption reached the local save');
    check(g.errors.length === 0, `page errors: ${g.errors}`);
    await context.close();
  } finally {
    server.kill('SIGTERM');
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

host = await startHost(SITE);
browser = await launch();
let failed = 0;
for (const c of cases) {
  const start = Date.now();
  try {
    await c.body();
    console.log(`ok    ${c.name} (${((Date.now() - start) / 1000).toFixed(1)} s)`);
  } catch (e) {
    if (e instanceof Skip) { console.log(`skip  ${c.name}: ${e.message}`); continue; }
    failed++;
    console.log(`FAIL  ${c.name}\n      ${String(e.stack || e).split('\n').slice(0, 4).join('\n      ')}`);
  }
}
await browser.close();
await host.close();
console.log(`browser tests: ${cases.length - failed} of ${cases.length} passed or skipped; pictures in ${OUT}`);
process.exit(failed ? 1 : 0);
