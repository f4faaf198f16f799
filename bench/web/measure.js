// Measures the browser build in Debian's Chromium beside the native build, in one run:
//  - the time to the first frame after load, with nothing cached and again with the service worker's
//    cache, beside the load of an empty page from the same server (the browser's own floor);
//  - the display tick (the main screen's drawInfo) in WebAssembly, beside the native benchmark BM_DrawInfo
//    and beside clearing a screen-sized buffer in each, and the same picture drawn through Canvas 2D in
//    the same page (display-tick.html);
//  - the size of the module, as served and compressed.
// Not a test: it prints figures. Usage (after building the web preset's trelvo_display_tick target and the
// native benchmarks): node bench/web/measure.js [--runs N]
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const { execFileSync } = require('child_process');

const root = path.join(__dirname, '..', '..');
const { chromium } = require(path.join(root, 'web', 'node_modules', 'playwright-core'));
const { start } = require(path.join(root, 'web', 'tests', 'server'));

const WEB = process.env.TRELVO_WEB_BUILD || path.join(root, 'build', 'web');
const NATIVE_BENCH = process.env.TRELVO_NATIVE_BENCH || path.join(root, 'build', 'default', 'bench', 'trelvo_bench');
const runs = Number((process.argv.indexOf('--runs') > 0 && process.argv[process.argv.indexOf('--runs') + 1]) || 5);

for (const file of [path.join(WEB, 'site', 'trelvo.wasm'), path.join(WEB, 'bench', 'trelvo_display_tick.js'), NATIVE_BENCH]) {
  if (!fs.existsSync(file)) {
    console.error(`measure: no ${file}: build the web preset (and its target trelvo_display_tick) and the native benchmarks first`);
    process.exit(1);
  }
}

const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
const fixed = (x, n = 1) => x.toFixed(n);

async function firstFrames(browser, base) {
  const cold = [], warm = [], empty = [];
  for (let i = 0; i < runs; ++i) {
    const context = await browser.newContext({ viewport: { width: 320, height: 480 }, isMobile: true, hasTouch: true });
    const page = await context.newPage();
    await page.goto(`${base}/bench/empty.html`);
    empty.push(await page.evaluate(() => performance.getEntriesByType('navigation')[0].loadEventEnd));
    const frame = async () => {
      await page.waitForFunction(() => window.trelvoFirstFrameMs !== undefined, null, { timeout: 20000 });
      return page.evaluate(() => window.trelvoFirstFrameMs);
    };
    await page.goto(`${base}/site/index.html`);
    cold.push(await frame());
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null || location.reload(), null, { timeout: 10000 }).catch(() => {});
    await page.reload();
    warm.push(await frame());
    await context.close();
  }
  return { cold: median(cold), warm: median(warm), empty: median(empty) };
}

async function browserTick(browser, base) {
  const context = await browser.newContext({ viewport: { width: 320, height: 480 } });
  const page = await context.newPage();
  page.on('pageerror', (e) => console.error('measure: page error', e.message));
  await page.goto(`${base}/bench/display-tick.html`);
  await page.waitForFunction(() => window.trelvoBench !== undefined, null, { timeout: 120000 });
  const result = await page.evaluate(() => window.trelvoBench);
  if (result.error) throw new Error(result.error);
  const canvas = await page.evaluate(() => window.trelvoCanvasBench(40, 50));
  await context.close();
  return result.map((r) => ({ ...r, ...canvas.find((c) => c.case === r.case) }));
}

function nativeTick() {
  const out = execFileSync(NATIVE_BENCH, ['--benchmark_filter=BM_DrawInfo', '--benchmark_format=json'], { maxBuffer: 1 << 24 });
  const figures = {};
  for (const b of JSON.parse(out).benchmarks) {
    figures[b.name.replace(/^BM_DrawInfo\//, '')] = { drawInfo_us: b.drawInfo_us, memset_us: b.memset_us };
  }
  return figures;
}

(async () => {
  const server = await start(WEB);
  const base = `http://127.0.0.1:${server.address().port}`;
  const browser = await chromium.launch({ executablePath: process.env.TRELVO_CHROMIUM || '/usr/bin/chromium', args: ['--no-sandbox'] });
  try {
    const frames = await firstFrames(browser, base);
    const web = await browserTick(browser, base);
    const native = nativeTick();

    const wasm = fs.readFileSync(path.join(WEB, 'site', 'trelvo.wasm'));
    const kb = (n) => fixed(n / 1024, 0) + ' KiB';
    console.log(`trelvo.wasm: ${kb(wasm.length)}, gzip -9 ${kb(zlib.gzipSync(wasm, { level: 9 }).length)}, brotli ${kb(zlib.brotliCompressSync(wasm).length)}`);
    console.log(`first frame after load (median of ${runs}): ${fixed(frames.cold, 0)} ms with nothing cached, ${fixed(frames.warm, 0)} ms ` +
      `from the service worker's cache; an empty page from the same server: ${fixed(frames.empty, 0)} ms ` +
      `(ratios ${fixed(frames.cold / frames.empty)} and ${fixed(frames.warm / frames.empty)})`);
    for (const w of web) {
      const n = native[w.case];
      if (!n) throw new Error(`the native benchmark has no case ${w.case}`);
      const [width, height, sway] = w.case.split('/');
      console.log(`display tick ${width}x${height}, ${sway === '1' ? 'swaying' : 'held still'}: drawInfo ${fixed(w.drawInfo_us)} us in the browser, ${fixed(n.drawInfo_us)} us native ` +
        `(ratio ${fixed(w.drawInfo_us / n.drawInfo_us, 2)}); clearing the screen's buffer ${fixed(w.memset_us)} us and ${fixed(n.memset_us)} us ` +
        `(drawInfo / clearing: ${fixed(w.drawInfo_us / w.memset_us, 2)} in the browser, ${fixed(n.drawInfo_us / n.memset_us, 2)} native); ` +
        `the same picture through Canvas 2D ${fixed(w.canvas_us)} us, of which ${fixed(w.canvasFloor_us)} us clear, copy and read it without the picture ` +
        `(the picture's own ${fixed(w.canvas_us - w.canvasFloor_us)} us / drawInfo in the browser: ${fixed((w.canvas_us - w.canvasFloor_us) / w.drawInfo_us, 2)})`);
    }
  } finally {
    await browser.close();
    server.close();
  }
})().catch((e) => { console.error('measure:', e.message); process.exit(1); });
