// A phone for the browser tests: Debian's Chromium through playwright-core (no browser download) on the
// built site, served on 127.0.0.1, with the browser's own sensor, geolocation and camera emulation. What the
// application notices is read from the web device's console lines.
'use strict';
const fs = require('fs');
const path = require('path');
const { chromium } = require('playwright-core');
const { start } = require('./server');

const SITE = process.env.TRELVO_SITE || path.join(__dirname, '..', '..', 'build', 'web', 'site');
const CHROMIUM = process.env.TRELVO_CHROMIUM || '/usr/bin/chromium';
// An Android phone's browser: it hands sms: links to the messages app, in the "?body=" form.
const ANDROID = 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/156.0 Mobile Safari/537.36';
const G = 9.80665;

async function launchBrowser() {
  return chromium.launch({
    executablePath: CHROMIUM,
    args: ['--no-sandbox', '--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream', '--autoplay-policy=no-user-gesture-required'],
  });
}

// Notes the page's requests for full screen and for the orientation lock in window.trelvoRequests, with
// whether the tap's activation was still there, and passes them on to the browser.
function recordScreenRequests() {
  window.trelvoRequests = [];
  const note = (what, arg) => window.trelvoRequests.push({ what, arg, active: navigator.userActivation.isActive });
  const fullscreen = Element.prototype.requestFullscreen;
  Element.prototype.requestFullscreen = function (options) { note('fullscreen', options); return fullscreen.call(this, options); };
  const lock = ScreenOrientation.prototype.lock;
  ScreenOrientation.prototype.lock = function (orientation) { note('lock', orientation); return lock.call(this, orientation); };
}

class Phone {
  // `init`: [script, argument] pairs run in the page before its own scripts (stand-ins for what the
  // browser here lacks or does otherwise).
  static async open(browser, server, { store = null, scale = 1, init = [], viewport = { width: 320, height: 480 } } = {}) {
    const context = await browser.newContext({ viewport, deviceScaleFactor: scale, hasTouch: true, isMobile: true, userAgent: ANDROID });
    await context.grantPermissions(['geolocation', 'accelerometer', 'gyroscope', 'screen-wake-lock']);
    await context.addInitScript(recordScreenRequests);
    for (const [script, arg] of init) await context.addInitScript(script, arg);
    if (store) {
      await context.addInitScript((text) => {
        if (localStorage.getItem('trelvo.user-defaults') === null) localStorage.setItem('trelvo.user-defaults', text);
      }, JSON.stringify(store));
    }
    const phone = new Phone(context, server);
    await phone.newPage();
    return phone;
  }

  constructor(context, server) {
    this.context = context;
    this.url = `http://127.0.0.1:${server.address().port}/index.html`;
    this.lines = [];
    this.errors = [];
  }

  async newPage() {
    this.page = await this.context.newPage();
    this.page.on('console', (m) => { if (m.text().startsWith('[trelvo]')) this.lines.push(m.text().slice(9)); });
    this.page.on('pageerror', (e) => this.errors.push(e.message));
    this.cdp = await this.context.newCDPSession(this.page);
    for (const type of ['accelerometer', 'linear-acceleration', 'gyroscope'])
      await this.cdp.send('Emulation.setSensorOverrideEnabled', { enabled: true, type });
    await this.hold(0, 0);
    await this.at(47.3769, 8.5417);
  }

  async load() {
    this.lines.length = 0;
    await this.page.goto(this.url);
    await this.page.waitForFunction(() => window.trelvoFirstFrameMs !== undefined, null, { timeout: 20000 });
  }

  async reload() {
    this.lines.length = 0;
    await this.page.reload();
    await this.page.waitForFunction(() => window.trelvoFirstFrameMs !== undefined, null, { timeout: 20000 });
  }

  // The phone held upright, leaning `sideways` g to the right, as the browser reports it (m/s^2).
  async hold(sideways, forwards) {
    await this.cdp.send('Emulation.setSensorOverrideReadings', {
      type: 'accelerometer', reading: { xyz: { x: -sideways * G, y: G, z: forwards * G } },
    });
  }

  async at(latitude, longitude, speed = 0) {
    await this.cdp.send('Emulation.setGeolocationOverride', { latitude, longitude, accuracy: 5, altitudeAccuracy: 8, speed });
  }

  // The first line (from `from` on) that matches, waiting up to `ms` for it.
  async line(pattern, ms = 15000, from = 0) {
    const deadline = Date.now() + ms;
    for (;;) {
      const i = this.lines.findIndex((l, n) => n >= from && pattern.test(l));
      if (i >= 0) return this.lines[i];
      if (Date.now() > deadline) throw new Error(`no line like ${pattern} within ${ms} ms; lines:\n  ${this.lines.join('\n  ')}\nerrors: ${this.errors.join('; ')}`);
      await this.page.waitForTimeout(50);
    }
  }

  // Taps the named control (outlet or action) where it is on screen, with a real pointer: the mouse, or a
  // finger on the touch screen with `touch`.
  async tap(name, { touch = false } = {}) {
    const where = await this.page.evaluate((n) => {
      const ptr = Module._malloc(16), text = Module.trelvo.newString(n);
      const found = Module._trelvo_web_locate(text, ptr);
      const xy = [Module.HEAPF64[ptr >> 3], Module.HEAPF64[(ptr >> 3) + 1]];
      Module._free(ptr); Module._free(text);
      if (!found) return null;
      const r = document.getElementById('screen').getBoundingClientRect();
      const o = Module.trelvoPage.options();
      return [r.left + xy[0] * r.width / o.width, r.top + xy[1] * r.height / o.height];
    }, name);
    if (!where) throw new Error(`no control "${name}" on screen; lines:\n  ${this.lines.join('\n  ')}`);
    if (touch) await this.page.touchscreen.tap(where[0], where[1]);
    else await this.page.mouse.click(where[0], where[1]);
  }

  async allowLocation() {
    await this.page.waitForSelector('#location-prompt:not([hidden])', { timeout: 15000 });
    await this.page.click('#location-allow');
  }

  async close() { await this.context.close(); }
}

async function startSite() { return start(SITE); }

// A program of the native build, for comparisons with it: in TRELVO_NATIVE_BUILD, else the ci or the
// default preset's build folder (or its tests/ folder).
function nativeProgram(name) {
  const root = path.join(__dirname, '..', '..', 'build');
  const builds = process.env.TRELVO_NATIVE_BUILD ? [process.env.TRELVO_NATIVE_BUILD] : [path.join(root, 'ci'), path.join(root, 'default')];
  for (const build of builds)
    for (const file of [path.join(build, name), path.join(build, 'tests', name)])
      if (fs.existsSync(file)) return file;
  throw new Error(`no native ${name} in ${builds.join(' or ')}: build the native preset first`);
}

module.exports = { Phone, launchBrowser, startSite, nativeProgram, SITE, G };
