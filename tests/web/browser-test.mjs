// Plays the web build in the system's Chromium, as a phone with a touch screen:
//   1. the page loads and draws a level (and says how long that took);
//   2. a touch drag on the canvas moves the player, the first touch starts the game's sound
//      (read back after the page's audio graph), and a hidden page pauses and mutes;
//   3. the autopilot (touch pointer 0) plays level 1 to the door, the game's music and sound
//      are heard, and its vibrations reach navigator.vibrate (stubbed to record them);
//   4. a reload, and a closed tab followed by a new one, keep the level and the money;
//   5. a damaged save is set aside; the remote configuration beside the page is used.
// Then it measures frame time and draw calls at 360x640 (pixel ratio 2) and 1080x1920.
//
//   node browser-test.mjs [--dir build/web/apps/carry-web] [--figures FILE]
// Chromium is the one on PATH (or CF_CHROMIUM); nothing is downloaded. Exit code 0 when
// every check passed, 1 otherwise, 77 when there is no chromium or no build to test.
import { chromium } from 'playwright-core';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve } from './serve.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const args = process.argv.slice(2);
const opt = (name, def) => { const i = args.indexOf(name); return i >= 0 ? args[i + 1] : def; };
const dir = path.resolve(opt('--dir', path.join(here, '../../build/web/apps/carry-web')));
const figuresFile = opt('--figures', '');

function findChromium() {
  if (process.env.CF_CHROMIUM) return process.env.CF_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch { /* next */ }
  }
  return '';
}

const failures = [];
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures.push(what);
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
async function until(page, fn, arg, timeoutMs, what) {
  try {
    await page.waitForFunction(fn, arg, { timeout: timeoutMs, polling: 250 });
    return true;
  } catch {
    console.log(`     (timed out after ${timeoutMs} ms waiting for ${what})`);
    return false;
  }
}
const status = (page) => page.evaluate(() => window.cfStatus());

// Before any page script: navigator.vibrate records its patterns in window.cfVibrations (a
// headless browser has no motor, and a real one would refuse before a tap), or is taken away.
const recordVibrations = () => {
  window.cfVibrations = [];
  Object.defineProperty(Navigator.prototype, 'vibrate', {
    configurable: true,
    value: (pattern) => { window.cfVibrations.push([].concat(pattern)); return true; },
  });
};
const noVibrate = () => { delete Navigator.prototype.vibrate; };
// What the money pickup's "Success" preset plays: two taps of 20 ms, 20 ms apart.
const successTaps = [20, 20, 20];

const exe = findChromium();
if (!exe) { console.log('browser test skipped: no chromium on PATH (set CF_CHROMIUM)'); process.exit(77); }
if (!fs.existsSync(path.join(dir, 'index.html'))) {
  console.log(`browser test skipped: no web build in ${dir} (cmake --preset web && cmake --build --preset web)`);
  process.exit(77);
}

const server = await serve(dir, 0);
const base = `http://127.0.0.1:${server.address().port}/`;
const browser = await chromium.launch({
  executablePath: exe,
  headless: true,
  args: [
    // This machine's network is closed: no background connections.
    '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
    '--disable-quic',
    // No GPU here: WebGL2 through the software renderer.
    '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist',
  ],
});
const figures = {};
try {
  const phone = { viewport: { width: 360, height: 640 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true };
  const context = await browser.newContext(phone);
  await context.addInitScript(recordVibrations);
  let page = await context.newPage();
  const logs = [];
  page.on('console', (m) => logs.push(m.text()));
  page.on('pageerror', (e) => logs.push('page error: ' + e.message));

  // 1. Load and first level frame.
  await page.goto(base);
  check(await until(page, () => window.cfFirstLevelFrameMs !== undefined, null, 90000, 'the first level frame'),
        'the page loads and a level frame is drawn');
  figures.firstLevelFrameMs = await page.evaluate(() => window.cfFirstLevelFrameMs);
  await sleep(1500);
  let s = await status(page);
  check(s.level === 1 && s.drawCalls > 3 && s.screen[0] === 720 && s.screen[1] === 1280,
        `level 1 drawn at the pixel ratio's size (level ${s.level}, ${s.drawCalls} draw calls, ${s.screen})`);
  const shot = await page.screenshot();
  check(shot.length > 20000, `the screen is not blank (${shot.length} bytes of PNG)`);
  fs.writeFileSync(path.join(dir, 'browser-test-level1.png'), shot);
  check(s.audio !== 'running' && s.audibleFrames === 0 && s.audioHeard === 0,
        `no sound before the first touch (audio ${s.audio}, ${s.audibleFrames} audible frames)`);
  check(s.haptics === 'navigator.vibrate', `vibrations go to navigator.vibrate (haptics ${s.haptics})`);

  // 2. A touch drag upwards from the lower middle: the joystick walks the player forward.
  const cdp = await context.newCDPSession(page);
  const touch = (type, x, y) => cdp.send('Input.dispatchTouchEvent',
    { type, touchPoints: type === 'touchEnd' ? [] : [{ x, y, id: 1 }] });
  const before = s.player;
  await touch('touchStart', 180, 480);
  for (let i = 1; i <= 10; i++) { await touch('touchMove', 180, 480 - i * 8); await sleep(30); }
  await sleep(1500);
  await touch('touchEnd');
  await sleep(500);
  s = await status(page);
  const moved = Math.hypot(s.player[0] - before[0], s.player[2] - before[2]);
  check(moved > 0.5, `the touch drag moved the player ${moved.toFixed(2)} units`);
  // The level's music starts with it: the analyser after the audio processor reads it back.
  await until(page, () => window.cfStatus().audioHeard > 0.001, null, 15000, 'the music to be heard');
  s = await status(page);
  check(s.audio === 'running', `the first touch started the sound (audio ${s.audio})`);
  check(s.audibleFrames > 0 && s.audioHeard > 0.001,
        `the game's music is heard (${s.audibleFrames} audible frames, read back ${s.audioHeard})`);

  // A hidden page (another tab, the phone's home screen) pauses and goes quiet; shown, it resumes.
  const setHidden = (hidden) => page.evaluate((h) => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
  await setHidden(true);
  await until(page, () => window.cfStatus().audio === 'suspended', null, 5000, 'the sound to stop');
  s = await status(page);
  await sleep(500);
  const later = await status(page);
  check(s.hidden && s.audio === 'suspended' && later.frames === s.frames,
        `a hidden page pauses and mutes (hidden ${s.hidden}, audio ${s.audio}, ${later.frames - s.frames} frames played)`);
  await setHidden(false);
  await until(page, () => window.cfStatus().audio === 'running', null, 5000, 'the sound to resume');
  s = await status(page);
  check(!s.hidden && s.audio === 'running', `shown again, it resumes (audio ${s.audio})`);

  // 3. Level 1 to the door: the autopilot steers with touches, four times as fast. A tap
  // first lets the page make sound.
  await page.goto(base + '?autoplay&speed=4');
  await until(page, () => window.cfFirstLevelFrameMs !== undefined, null, 60000, 'the first level frame');
  const cdp3 = await context.newCDPSession(page);
  await cdp3.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: 180, y: 320, id: 7 }] });
  await cdp3.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  check(await until(page, () => { const t = window.cfStatus(); return t.level >= 2; }, null, 240000, 'level 2'),
        'level 1 is played with touch to the door and level 2 starts');
  await sleep(500);
  s = await status(page);
  console.log(`     level ${s.level}, money ${s.money}`);
  check(s.audio === 'running' && s.audibleFrames > 0 && s.audioHeard > 0.001,
        `the game's mix is not silent (audio ${s.audio}, ${s.audibleFrames} audible frames, ` +
        `peak ${s.audioPeak}, read back ${s.audioHeard})`);
  const vibrations = await page.evaluate(() => window.cfVibrations);
  const wellFormed = vibrations.every((p) => p.length > 0 && p.length % 2 === 1 &&
                                             p.every((ms) => Number.isInteger(ms) && ms >= 0 && ms <= 1000));
  check(vibrations.length > 0 && wellFormed &&
        vibrations.some((p) => JSON.stringify(p) === JSON.stringify(successTaps)),
        `the game's vibrations reach navigator.vibrate (${vibrations.length} patterns, ` +
        `first ${JSON.stringify(vibrations.slice(0, 4))})`);
  check(BigInt(s.money) > 0n, `level 1 brought money (${s.money})`);

  // 4a. A reload keeps level and money (the page hides: the save is flushed). The autopilot
  // plays on in level 2 (it buys upgrades), so the page is hidden first, which stops the game,
  // and what it has then is what the reload must bring back.
  await setHidden(true);
  await sleep(300);
  s = await status(page);
  const kept = { level: s.level, money: s.money };
  await page.goto(base);
  await until(page, () => window.cfFirstLevelFrameMs !== undefined, null, 60000, 'the first level frame');
  s = await status(page);
  check(kept.level >= 2 && s.level === kept.level && s.money === kept.money,
        `a reload keeps level ${s.level} and money ${s.money}`);
  check(s.saveMessages === 0, 'the saved game loaded without complaints');
  const events = await page.evaluate(() => localStorage.getItem('CarryFactory.events') || '');
  check(events.includes('"LevelCompleted"') && events.split('\n').length <= 501,
        `the analytics lines are kept in browser storage (${events.split('\n').length - 1} lines)`);

  // 4b. A closed tab and a new one.
  await page.close({ runBeforeUnload: true });
  page = await context.newPage();
  await page.goto(base);
  await until(page, () => window.cfFirstLevelFrameMs !== undefined, null, 60000, 'the first level frame');
  s = await status(page);
  check(s.level === kept.level && s.money === kept.money,
        `a closed tab and a new one keep level ${s.level} and money ${s.money}`);

  // A damaged save is set aside and the game starts afresh.
  await page.evaluate(() => localStorage.setItem('CarryFactory.save', '{"format": 1, "entries": '));
  await page.goto(base);
  await until(page, () => window.cfFirstLevelFrameMs !== undefined, null, 60000, 'the first level frame');
  s = await status(page);
  const aside = await page.evaluate(() => localStorage.getItem('CarryFactory.save.damaged-1'));
  check(s.level === 1 && s.saveMessages === 1 && aside === '{"format": 1, "entries": ',
        `a damaged save is set aside and play starts at level 1 (level ${s.level})`);
  await context.close();

  // The remote configuration beside the page tunes a fresh game; a damaged one leaves the defaults.
  for (const [text, money, what] of [
    ['{"StartMoney": 250}', '250', 'a remote configuration beside the page sets the start money'],
    ['{"StartMoney": ', '0', 'a damaged remote configuration leaves the default start money'],
  ]) {
    const tuned = await serve(dir, 0, { '/remote-config.json': text });
    const c = await browser.newContext(phone);
    const p = await c.newPage();
    await p.goto(`http://127.0.0.1:${tuned.address().port}/`);
    const drawn = await until(p, () => window.cfFirstLevelFrameMs !== undefined, null, 60000, 'the first level frame');
    const t = await status(p);
    check(drawn && t.level === 1 && t.money === money, `${what} (money ${t.money})`);
    await c.close();
    tuned.close();
  }

  // Figures: frame time and draw calls while the autopilot plays; a browser without
  // navigator.vibrate plays on (its pulses are dropped).
  for (const [name, options] of [
    ['360x640@2', phone],
    ['1080x1920@1', { viewport: { width: 1080, height: 1920 }, deviceScaleFactor: 1, isMobile: true, hasTouch: true }],
  ]) {
    const c = await browser.newContext(options);
    await c.addInitScript(noVibrate);
    const p = await c.newPage();
    const errors = [];
    p.on('pageerror', (e) => errors.push(e.message));
    await p.goto(base + '?autoplay');
    await until(p, () => window.cfFirstLevelFrameMs !== undefined, null, 90000, 'the first level frame');
    const t0 = await p.evaluate(() => [performance.now(), window.cfStatus().frames]);
    await sleep(8000);
    const t1 = await p.evaluate(() => [performance.now(), window.cfStatus().frames]);
    const st = await status(p);
    check(errors.length === 0 && t1[1] > t0[1],
          `${name} without navigator.vibrate: plays on (${t1[1] - t0[1]} frames, errors ${JSON.stringify(errors)})`);
    figures[name] = {
      screen: st.screen, meanFrameMs: +st.meanFrameMs.toFixed(2), meanDrawCalls: +st.meanDrawCalls.toFixed(1),
      framesPerSecond: +((t1[1] - t0[1]) * 1000 / (t1[0] - t0[0])).toFixed(1),
    };
    await c.close();
  }
  console.log('figures: ' + JSON.stringify(figures));
  if (figuresFile) fs.writeFileSync(figuresFile, JSON.stringify(figures, null, 2) + '\n');
  if (failures.length) console.log('page log:\n  ' + logs.slice(-30).join('\n  '));
} finally {
  await browser.close();
  server.close();
}
if (failures.length) {
  console.log(`${failures.length} browser check(s) failed`);
  process.exit(1);
}
console.log('browser test passed');
