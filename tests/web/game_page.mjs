// Driving the game's page in a real browser: what a player sees (the visible texts with their
// places, read from the game's own widget tree), and taps, drags and typing as a finger or a
// mouse makes them.
import { chromium } from 'playwright-core';
import { execFileSync } from 'node:child_process';

export const SAVE = '/libsdl/Velmora/TurtleVelmora/field-v2.json';

// Debian's chromium, or the one named by VELMORA_CHROMIUM; WebGL 2 on SwiftShader (no GPU here).
export function chromiumPath() {
  if (process.env.VELMORA_CHROMIUM) return process.env.VELMORA_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    try { return execFileSync('sh', ['-c', `command -v ${name}`]).toString().trim(); } catch { /* next */ }
  }
  return null;
}

export function launchArgs() {
  const args = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--autoplay-policy=no-user-gesture-required'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');  // chromium refuses root otherwise
  return args;
}

export function launch() {
  return chromium.launch({ executablePath: chromiumPath(), args: launchArgs() });
}

export function launchKept(dir, device) {
  return chromium.launchPersistentContext(dir, { executablePath: chromiumPath(), args: launchArgs(), ...device });
}

export const DESKTOP = { viewport: { width: 1280, height: 720 }, deviceScaleFactor: 1 };
export const PHONE = { viewport: { width: 844, height: 390 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
export const PHONE_UPRIGHT = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };

export class GamePage {
  constructor(page) {
    this.page = page;
    this.touch = false;
    this.errors = [];
    page.on('pageerror', (e) => this.errors.push(e.message));
    // Anything the page's Content-Security-Policy refused is a fault of the page.
    page.on('console', (m) => { if (m.type() === 'error' && /Content.Security.Policy/i.test(m.text())) this.errors.push(m.text()); });
  }

  static async open(context, url) {
    const g = new GamePage(await context.newPage());
    g.touch = !!(await g.page.evaluate(() => navigator.maxTouchPoints > 0));
    await g.page.goto(url);
    await g.firstFrame();
    return g;
  }

  async firstFrame(timeout = 30000) {
    await this.page.waitForFunction(() => window.Module && Module.velmoraFrames > 0 && !Module.velmoraPicturesComing,
                                    null, { timeout });
  }

  async reload() {
    await this.page.reload();
    await this.firstFrame();
  }

  texts() {
    return this.page.evaluate(() => JSON.parse(Module.UTF8ToString(Module._velmora_page_texts())));
  }

  // The topmost visible widget with exactly this text (or, with `part`, containing it), waited for.
  async find(text, { part = false, timeout = 8000 } = {}) {
    const until = Date.now() + timeout;
    for (;;) {
      const all = await this.texts();
      const hits = all.filter((t) => (part ? t.text.includes(text) : t.text === text));
      if (hits.length) return hits[hits.length - 1];
      if (Date.now() > until) throw new Error(`no visible "${text}"; visible: ${all.map((t) => t.text).join(' | ')}`);
      await this.page.waitForTimeout(100);
    }
  }

  async has(text, part = false) {
    return (await this.texts()).some((t) => (part ? t.text.includes(text) : t.text === text));
  }

  async tapAt(x, y) {
    if (this.touch) await this.page.touchscreen.tap(x, y);
    else await this.page.mouse.click(x, y);
    await this.page.waitForTimeout(350);
  }

  async tap(text, options) {
    const r = await this.find(text, options);
    await this.tapAt(r.x + r.w / 2, r.y + r.h / 2);
  }

  // A finger pressed, moved in small steps and lifted: the scene's drag, through the touch path.
  async drag(from, to, steps = 12) {
    const cdp = await this.page.context().newCDPSession(this.page);
    const point = (p) => [{ x: p.x, y: p.y, id: 1, radiusX: 4, radiusY: 4, force: 1 }];
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: point(from) });
    await this.page.waitForTimeout(120);
    for (let i = 1; i <= steps; i++) {
      const p = { x: from.x + ((to.x - from.x) * i) / steps, y: from.y + ((to.y - from.y) * i) / steps };
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: point(p) });
      await this.page.waitForTimeout(30);
    }
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await this.page.waitForTimeout(400);
    await cdp.detach();
  }

  // Two fingers moving apart (or together) about a centre: the scene's pinch.
  async pinch(centre, fromGap, toGap, steps = 10) {
    const cdp = await this.page.context().newCDPSession(this.page);
    const points = (gap) => [
      { x: centre.x - gap / 2, y: centre.y, id: 1, radiusX: 4, radiusY: 4, force: 1 },
      { x: centre.x + gap / 2, y: centre.y, id: 2, radiusX: 4, radiusY: 4, force: 1 },
    ];
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: points(fromGap) });
    await this.page.waitForTimeout(120);
    for (let i = 1; i <= steps; i++) {
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: points(fromGap + ((toGap - fromGap) * i) / steps) });
      await this.page.waitForTimeout(30);
    }
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await this.page.waitForTimeout(400);
    await cdp.detach();
  }

  // The local save as the page's folder holds it now.
  async save() {
    const text = await this.page.evaluate((path) => {
      try { return new TextDecoder().decode(Module.FS.readFile(path)); } catch { return null; }
    }, SAVE);
    return text ? JSON.parse(text) : null;
  }

  // Waits until every write so far is committed to IndexedDB.
  async committed(timeout = 10000) {
    await this.page.waitForFunction(() => Module.velmoraStored === true && Module.velmoraCommitsDone === Module.velmoraCommits,
                                    null, { timeout });
  }

  async shot(path) {
    return this.page.screenshot({ path });
  }
}

// Mean difference per channel (0-255) of two PNG pictures of the same size, and the share of
// pixels that differ by more than `far` in any channel; worked out by the browser's own decoder.
export async function pictureDifference(context, pngA, pngB, far = 64) {
  const page = await context.newPage();
  const result = await page.evaluate(async ([a, b, limit]) => {
    const load = async (b64) => {
      const img = new Image();
      img.src = 'data:image/png;base64,' + b64;
      await img.decode();
      const c = document.createElement('canvas');
      c.width = img.width; c.height = img.height;
      const g = c.getContext('2d');
      g.drawImage(img, 0, 0);
      return g.getImageData(0, 0, c.width, c.height);
    };
    const x = await load(a), y = await load(b);
    if (x.width !== y.width || x.height !== y.height) return { size: [x.width, x.height, y.width, y.height] };
    let sum = 0, farOff = 0;
    for (let i = 0; i < x.data.length; i += 4) {
      let worst = 0;
      for (let k = 0; k < 3; k++) {
        const d = Math.abs(x.data[i + k] - y.data[i + k]);
        sum += d;
        worst = Math.max(worst, d);
      }
      if (worst > limit) farOff++;
    }
    const pixels = x.data.length / 4;
    return { mean: sum / (pixels * 3), far: farOff / pixels };
  }, [pngA.toString('base64'), pngB.toString('base64'), far]);
  await page.close();
  return result;
}
