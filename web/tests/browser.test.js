// The browser build in a real browser: first visit and setup by typing, the store across a reload, the
// page offline after the first visit, and whole tests walked with the browser's own sensor, position and
// camera emulation. Run: node --test web/tests/ (after cmake --build --preset web).
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');
const { Phone, launchBrowser, startSite, nativeProgram } = require('./phone');

const STORED = { contact: '5550123', message: 'I may have had too much to drink. Please call me.', name: 'Ann Lee', firstRun: 'no' };
let browser, server;

before(async () => {
  server = await startSite();
  browser = await launchBrowser();
});
after(async () => {
  await browser.close();
  server.close();
});

test('first visit: without a contact picker the picker says to type the number; the setup screen takes a typed number, Done saves it, and the store survives a reload', async () => {
  const phone = await Phone.open(browser, server);
  try {
    await phone.load();
    await phone.line(/present screen="SetupViewController"/);
    await phone.allowLocation();
    await phone.page.waitForTimeout(800);  // the flip animation
    await phone.tap('addContact');
    await phone.line(/present screen="PeoplePicker"/);
    assert.match(await phone.page.textContent('#toast:not([hidden])'), /type the number/);
    await phone.page.waitForTimeout(700);
    await phone.tap('cancel');
    await phone.line(/dismiss screen="PeoplePicker"/);
    await phone.page.waitForTimeout(700);
    await phone.tap('contact');
    await phone.line(/keyboard shown=true view="contact"/);
    await phone.page.keyboard.type('+41 79 555 01 23');
    await phone.page.keyboard.press('Enter');
    await phone.tap('done');
    await phone.line(/dismiss screen="SetupViewController"/);
    const stored = JSON.parse(await phone.page.evaluate(() => localStorage.getItem('trelvo.user-defaults')));
    assert.equal(stored.contact, '+41 79 555 01 23');
    assert.equal(stored.firstRun, 'no');
    assert.deepEqual(await phone.page.evaluate(() => window.trelvoRequests), [], 'only the Start tap asks for full screen');

    await phone.reload();
    await phone.page.waitForTimeout(3000);  // a first run would flip the setup screen in after 2 s
    assert.ok(!phone.lines.some((l) => /present screen="SetupViewController"/.test(l)), phone.lines.join('\n'));
    assert.equal(JSON.parse(await phone.page.evaluate(() => localStorage.getItem('trelvo.user-defaults'))).contact, '+41 79 555 01 23');
    assert.deepEqual(phone.errors, []);
  } finally {
    await phone.close();
  }
});

// Headless Chromium has no contact picker: this stand-in answers as Android's Chrome does (lists of whole
// names and of numbers), first with nobody (the user closed it), then with `person`, and notes each call
// with whether the tap's activation was still there, without which the real picker refuses to open.
function contactPickerStandIn(person) {
  const answers = [[], [person]];
  window.trelvoContactCalls = [];
  Object.defineProperty(navigator, 'contacts', {
    configurable: true,
    value: {
      getProperties: () => Promise.resolve(['email', 'name', 'tel']),
      select(properties, options) {
        window.trelvoContactCalls.push({ properties, options, active: navigator.userActivation.isActive });
        if (!navigator.userActivation.isActive) return Promise.reject(new DOMException('no tap', 'SecurityError'));
        return new Promise((resolve) => setTimeout(() => resolve(answers.shift() || []), 300));
      },
    },
  });
}

test('the browser\'s contact picker: a cancel there changes nothing, a pick fills the number and the name, and Done stores them', async () => {
  const person = { name: ['Ann Lee'], tel: ['+41 (79) 555-01 23', '044 555 00 00'] };
  const phone = await Phone.open(browser, server, { init: [[contactPickerStandIn, person]] });
  try {
    await phone.load();
    await phone.line(/present screen="SetupViewController"/);
    await phone.allowLocation();
    await phone.page.waitForTimeout(800);
    for (let pick = 0; pick < 2; ++pick) {
      const from = phone.lines.length;
      await phone.tap('addContact');
      await phone.line(/dismiss screen="PeoplePicker"/, 5000, from);
      await phone.page.waitForTimeout(700);
    }
    await phone.tap('done');
    await phone.line(/dismiss screen="SetupViewController"/);
    const stored = JSON.parse(await phone.page.evaluate(() => localStorage.getItem('trelvo.user-defaults')));
    assert.equal(stored.contact, '41795550123', 'the first number, in digits');
    assert.equal(stored.name, 'Ann Lee');
    const calls = await phone.page.evaluate(() => window.trelvoContactCalls);
    assert.deepEqual(calls, Array(2).fill({ properties: ['name', 'tel'], options: { multiple: false }, active: true }));
    assert.equal(await phone.page.isVisible('#toast'), false, 'no "type the number" where a picker is');
    assert.deepEqual(phone.errors, []);
  } finally {
    await phone.close();
  }
});

test('after the first visit the page loads and draws with the network gone', async () => {
  const phone = await Phone.open(browser, server, { store: STORED });
  try {
    await phone.load();
    await phone.page.evaluate(() => navigator.serviceWorker.ready);
    await phone.page.waitForFunction(() => navigator.serviceWorker.controller !== null || location.reload(), null, { timeout: 10000 }).catch(() => {});
    await phone.context.setOffline(true);
    await phone.reload();
    assert.ok(await phone.page.evaluate(() => window.trelvoFirstFrameMs > 0));
    // The home screen's icon on iOS: linked, kept by the service worker, a 180-pixel square.
    const icon = await phone.page.evaluate(async () => {
      const link = document.querySelector('link[rel="apple-touch-icon"]');
      const kept = await caches.match(link.href);
      const picture = await createImageBitmap(await (await fetch(link.href)).blob());
      return { href: link.getAttribute('href'), kept: !!kept, type: kept && kept.headers.get('Content-Type'), size: [picture.width, picture.height] };
    });
    assert.deepEqual(icon, { href: 'apple-touch-icon.png', kept: true, type: 'image/png', size: [180, 180] });
    assert.deepEqual(phone.errors, []);
  } finally {
    await phone.close();
  }
});

// The phone's screen in points fits the window inside its safe area: the layouts' range (320 x 480 to 390 x
// 844) as it is, a larger window letterboxed around the largest screen of that range, a smaller one shown
// whole, scaled down; in the middle either way. A tap lands where the app drew the control at any of these.
test('the screen takes the window\'s size in points inside its safe area within the layouts\' range, letterboxed and centred outside it', async () => {
  const cases = [
    { window: [360, 640], screen: [360, 640], box: [0, 0, 360, 640] },
    { window: [412, 915], screen: [390, 844], box: [11, 35.5, 390, 844] },
    { window: [1280, 720], screen: [390, 720], box: [445, 0, 390, 720] },
    { window: [300, 400], screen: [320, 480], box: [16.7, 0, 266.7, 400] },
    // An iPhone's notch and home indicator, upright and turned: the screen keeps inside the safe area.
    { window: [390, 844], insets: { top: 47, bottom: 34, left: 0, right: 0 }, screen: [390, 763], box: [0, 47, 390, 763] },
    { window: [844, 390], insets: { top: 0, bottom: 21, left: 47, right: 47 }, screen: [390, 480], box: [272.1, 0, 299.8, 369] },
  ];
  for (const c of cases) {
    const phone = await Phone.open(browser, server, { store: STORED, viewport: { width: c.window[0], height: c.window[1] } });
    try {
      if (c.insets) await phone.cdp.send('Emulation.setSafeAreaInsetsOverride', { insets: c.insets });
      await phone.load();
      const seen = await phone.page.evaluate(() => {
        const o = Module.trelvoPage.options(), r = document.getElementById('screen').getBoundingClientRect();
        const round = (v) => Math.round(v * 10) / 10;
        return { screen: [o.width, o.height], box: [r.left, r.top, r.width, r.height].map(round), scroll: [scrollX, scrollY, document.documentElement.scrollHeight <= innerHeight] };
      });
      assert.deepEqual(seen, { screen: c.screen, box: c.box, scroll: [0, 0, true] }, `window ${c.window}`);
      await phone.allowLocation();
      await phone.page.waitForTimeout(300);
      await phone.tap('startBtn');
      await phone.line(/announce text="3"/, 5000);
      assert.deepEqual(phone.errors, []);
    } finally {
      await phone.close();
    }
  }
});

// Walks `metres` along a bearing of 30 degrees at `speed` m/s through the geolocation override (a fix a
// second) while the accelerometer override sways the phone sideways by `sway` g with a period of 1.2 s (25
// readings a second), until `done` resolves.
async function walk(phone, { speed, sway }, done) {
  const start = [47.3769, 8.5417], began = Date.now();
  let stop = false;
  const moving = (async () => {
    while (!stop) {
      const t = (Date.now() - began) / 1000;
      await phone.hold(sway * Math.sin(2 * Math.PI * t / 1.2), 0);
      if (Math.floor(t * 25) % 25 === 0) {
        const d = speed * t, north = d * Math.cos(Math.PI / 6), east = d * Math.sin(Math.PI / 6);
        await phone.at(start[0] + north / 111132, start[1] + east / (111320 * Math.cos(start[0] * Math.PI / 180)), speed);
      }
      await phone.page.waitForTimeout(40);
    }
  })();
  try {
    return await done;
  } finally {
    stop = true;
    await moving;
  }
}

// Keeps the screen wake locks the page takes in window.trelvoWakeLocks.
function recordWakeLocks() {
  window.trelvoWakeLocks = [];
  const request = WakeLock.prototype.request;
  WakeLock.prototype.request = function (type) {
    return request.call(this, type).then((lock) => { window.trelvoWakeLocks.push(lock); return lock; });
  };
}

test('Start counts down, and a steady walk of 25 m passes with the screen kept awake', async () => {
  const phone = await Phone.open(browser, server, { store: STORED, init: [[recordWakeLocks]] });
  const wakeLocks = () => phone.page.evaluate(() => window.trelvoWakeLocks.map((l) => [l.type, l.released]));
  try {
    await phone.load();
    await phone.allowLocation();
    await phone.page.waitForTimeout(500);
    assert.deepEqual(await wakeLocks(), [], 'a wake lock is asked for on a tap on the screen');
    await phone.tap('startBtn');
    for (const count of ['3', '2', '1', 'GO']) await phone.line(new RegExp(`announce text="${count}"`), 5000);
    // Full screen first, within the tap, then the lock, which desktop Chromium refuses: the test goes on.
    // (Going full screen uses up the tap's activation; the lock needs none.)
    const requests = await phone.page.evaluate(() => window.trelvoRequests);
    assert.deepEqual(requests.map((r) => (r.what === 'lock' ? [r.what, r.arg] : [r.what, r.arg.navigationUI, r.active])),
      [['fullscreen', 'hide', true], ['lock', 'portrait']]);
    await phone.line(/^orientation lock refused NotSupportedError/);
    const verdict = await walk(phone, { speed: 1.4, sway: 0.02 }, phone.line(/alert title="Trelvo Test"/, 40000));
    assert.match(verdict, /Great!/);
    assert.deepEqual(await wakeLocks(), [['screen', false]], 'one screen wake lock, taken on the Start tap and held through the walk');
    assert.ok(!phone.lines.some((l) => /sirenSound|EnergencyViewController/.test(l)), phone.lines.join('\n'));
    assert.deepEqual(phone.errors, []);
  } finally {
    await phone.close();
  }
});

// Notes, in window.trelvoTapAsks, each ask that a browser grants only within a tap's activation (starting
// sound; iPhone Safari's motion permission, for which this stands in, as Chromium here has none to ask), with
// whether the activation was there. The motion stand-in turns the first ask down as a browser does that
// does not count the press as a tap yet, and grants the next.
function recordTapAsks() {
  window.trelvoTapAsks = [];
  const note = (what) => window.trelvoTapAsks.push([what, navigator.userActivation.isActive]);
  const Audio = window.AudioContext;
  window.AudioContext = function (...args) { note('sound'); return new Audio(...args); };
  let asks = 0;
  DeviceMotionEvent.requestPermission = () => {
    note('motion');
    return ++asks === 1 ? Promise.reject(new DOMException('not a tap yet', 'NotAllowedError')) : Promise.resolve('granted');
  };
}

// The first touch on the screen asks, even when no other tap (the location prompt's, whose OK an earlier
// launch kept) came before it; a motion ask turned down at the press is asked again when the finger lifts,
// and once granted, never again.
test('the first touch on the screen unlocks sound and asks for motion within its activation, again if turned down', async () => {
  const phone = await Phone.open(browser, server, { store: STORED, init: [[recordTapAsks], [() => localStorage.setItem('trelvo.locationAllowed', 'yes')]] });
  try {
    await phone.load();
    await phone.line(/^location prompt allowed/);
    await phone.page.waitForTimeout(300);
    await phone.tap('startBtn', { touch: true });
    await phone.line(/^motion permission granted/, 5000);
    assert.deepEqual(await phone.page.evaluate(() => window.trelvoTapAsks), [['sound', true], ['motion', true], ['motion', true]]);
    assert.equal(await phone.page.evaluate(() => Module.trelvo.sound.context.state), 'running');
    await phone.page.waitForTimeout(4000);  // the count-down, then a tap anywhere asks nothing more
    await phone.tap('startBtn', { touch: true });
    await phone.page.waitForTimeout(300);
    assert.equal((await phone.page.evaluate(() => window.trelvoTapAsks)).length, 3);
    assert.deepEqual(phone.errors, []);
  } finally {
    await phone.close();
  }
});

// Counts the page's calls for positions, so a test sees when the browser's own prompt could come.
function countPositionWatches() {
  window.trelvoWatches = 0;
  const watch = Geolocation.prototype.watchPosition;
  Geolocation.prototype.watchPosition = function (...args) { ++window.trelvoWatches; return watch.apply(this, args); };
}

test('the app\'s location prompt comes before the browser\'s; after OK the walk\'s fixes count and the OK is kept, after Don\'t Allow none arrives and the next launch asks again', async () => {
  for (const allow of [true, false]) {
    const phone = await Phone.open(browser, server, { store: STORED, init: [[countPositionWatches]] });
    try {
      await phone.load();
      await phone.page.waitForSelector('#location-prompt:not([hidden])', { timeout: 15000 });
      assert.match(await phone.page.textContent('#location-purpose'), /For best results please use this app outdoors\./);
      await phone.page.waitForTimeout(500);
      assert.equal(await phone.page.evaluate(() => window.trelvoWatches), 0, 'no position asked before the app\'s prompt is answered');
      await phone.page.click(allow ? '#location-allow' : '#location-refuse');
      await phone.line(allow ? /^location prompt allowed/ : /^location prompt refused/);
      assert.equal(await phone.page.evaluate(() => window.trelvoWatches), allow ? 1 : 0);
      // Without a fix the signal counts as the best (the app's rule), so a test starts either way.
      await phone.tap('startBtn');
      const go = phone.lines.length;
      await phone.line(/announce text="GO"/, 6000);
      await walk(phone, { speed: 1.4, sway: 0 }, phone.page.waitForTimeout(4000));
      // The read-outs start at 0.00 and tell only changes.
      const readOut = (view) => phone.lines.slice(go).filter((l) => l.includes(`view="${view}"`)).map((l) => Number(/text="([^"]*)"/.exec(l)[1]));
      if (allow) {
        assert.ok(readOut('distanceLbl').at(-1) > 2, phone.lines.join('\n'));
        assert.equal(readOut('speedLbl').at(-1), 1.4);
      } else {
        assert.deepEqual([readOut('distanceLbl'), readOut('speedLbl')], [[], []], 'no fix: distance and speed stay 0.00');
      }
      // The next launch: an OK was kept and positions are asked for at once; after Don't Allow the app asks again.
      await phone.reload();
      if (allow) {
        await phone.line(/^location prompt allowed/);
        assert.equal(await phone.page.evaluate(() => window.trelvoWatches), 1);
        assert.equal(await phone.page.isVisible('#location-prompt'), false);
      } else {
        await phone.page.waitForSelector('#location-prompt:not([hidden])', { timeout: 15000 });
        assert.equal(await phone.page.evaluate(() => window.trelvoWatches), 0);
      }
      assert.deepEqual(phone.errors, []);
    } finally {
      await phone.close();
    }
  }
});

// A browser that gives a page neither full screen nor a working lock (as iPhone Safari): the lock throws.
function noFullScreenNorLock() {
  Object.defineProperty(Document.prototype, 'fullscreenEnabled', { get: () => false });
  ScreenOrientation.prototype.lock = function (orientation) {
    window.trelvoRequests.push({ what: 'lock', arg: orientation, active: navigator.userActivation.isActive });
    throw new TypeError('no lock here');
  };
}

test('a swaying walk fails: the siren, the emergency screen, the call as a tel: link, and an sms: link with the number and the text', async () => {
  const phone = await Phone.open(browser, server, { store: STORED, init: [[noFullScreenNorLock]] });
  try {
    await phone.load();
    await phone.allowLocation();
    await phone.page.waitForTimeout(500);
    await phone.tap('startBtn');
    await phone.line(/announce text="GO"/, 6000);
    assert.deepEqual(await phone.page.evaluate(() => window.trelvoRequests), [{ what: 'lock', arg: 'portrait', active: true }]);
    await walk(phone, { speed: 1.3, sway: 0.28 }, phone.line(/present screen="EnergencyViewController"/, 45000));
    const siren = phone.lines.findIndex((l) => /^sound sirenSound$/.test(l));
    assert.ok(siren >= 0 && siren < phone.lines.findIndex((l) => /EnergencyViewController/.test(l)), phone.lines.join('\n'));
    assert.ok(phone.lines.some((l) => /^sound errorSound$/.test(l)), 'the warning beeps sound on the strong sway');
    // Both sounds reached Web Audio (unlocked by the taps), decoded by the browser from their mp3 files.
    const sounds = await phone.page.evaluate(async () => {
      const s = Module.trelvo.sound;
      const decoded = await Promise.all([...s.buffers.entries()].map(async ([file, b]) => [file.split('/').pop(), await b]));
      return { state: s.context && s.context.state, decoded: Object.fromEntries(decoded.map(([f, b]) => [f, b instanceof AudioBuffer && b.duration > 0.1])) };
    });
    assert.deepEqual(sounds, { state: 'running', decoded: { 'errorSound.mp3': true, 'sirenSound.mp3': true } });

    await phone.page.waitForTimeout(1000);  // the cross-dissolve
    // Call: the platform's tel://N as the standard tel:N link, which a phone hands to its dialler. Desktop
    // Chromium would ask in a dialog of its own that holds every later input of the tab, so the page's
    // link opener only notes this one; the text message's link below is followed as it is on a phone.
    await phone.page.evaluate(() => {
      const page = Module.trelvoPage, follow = page.openLink;
      page.openLink = (link) => { window.trelvoCalled = link; page.openLink = follow; };
    });
    await phone.tap('callNumber');
    assert.equal(await phone.line(/^open tel:/, 5000), 'open tel:5550123');
    assert.equal(await phone.page.evaluate(() => window.trelvoCalled), 'tel:5550123');
    await phone.tap('sendSMS');
    await phone.line(/present screen="MessageComposer"/, 5000);
    await phone.page.waitForTimeout(800);
    await phone.tap('send');
    const opened = await phone.line(/^open sms:/, 5000);
    assert.equal(opened, 'open sms:5550123?body=I%20may%20have%20had%20too%20much%20to%20drink.%20Please%20call%20me.');
    // Handed to the messages app, not known to be sent: the app must not log it as sent.
    await phone.line(/log line="Message cancelled"/, 5000);
    assert.ok(!phone.lines.some((l) => /Message sent/.test(l)));
    assert.deepEqual(phone.errors, []);
  } finally {
    await phone.close();
  }
});

// Chromium's fake camera shows a test pattern that is green (0, 135, 0) nearly everywhere. Between the
// status line and the read-outs, the main screen draws only its guide and faint marks over the backdrop,
// so there the pattern shows through on nearly every pixel; with the camera refused, on none.
function refuseCamera() {
  navigator.mediaDevices.getUserMedia = () => Promise.reject(new DOMException('refused', 'NotAllowedError'));
}

test('the camera\'s picture is the main screen\'s backdrop, and a refused camera leaves it dark', async () => {
  for (const camera of [true, false]) {
    const phone = await Phone.open(browser, server, { store: STORED, init: camera ? [] : [[refuseCamera]] });
    try {
      await phone.load();
      await phone.line(camera ? /^camera running/ : /^camera NotAllowedError/);
      await phone.page.waitForTimeout(500);  // a few display ticks
      const green = await phone.page.evaluate(() => {
        const canvas = document.getElementById('screen'), k = canvas.width / Module.trelvoPage.options().width;
        const d = canvas.getContext('2d').getImageData(0, 80 * k, 320 * k, 200 * k).data;
        let n = 0;
        for (let i = 0; i < d.length; i += 4) if (d[i + 1] > 90 && d[i] < 0.6 * d[i + 1] && d[i + 2] < 0.6 * d[i + 1]) ++n;
        return n / (d.length / 4);
      });
      if (camera) assert.ok(green > 0.9, `${(green * 100).toFixed(1)} % of the backdrop shows the camera's green`);
      else assert.ok(green < 0.02, `${(green * 100).toFixed(1)} % green without a camera`);
      assert.deepEqual(phone.errors, []);
    } finally {
      await phone.close();
    }
  }
});

// The browser reports gravity with the opposite signs of the app's platform; the web device turns them round.
// Held against the simulated phone, which takes the app's signs as they are: the phone leaning 0.6 g to its
// right as the browser's emulation reports it (x = -0.6 x 9.81 m/s^2, y = +9.81) swings the guide's road as
// far and the same way as the simulated phone's x = +0.6 g, y = -1 g does (the wrong signs swing it as far
// the other way). Measured on rows between the sway indicator and the read-outs, where the road's grey is
// the only grey: the middle of its pixels in each row.
test('the accelerometer\'s signs: a lean in the browser swings the guide\'s road the way the simulated phone\'s same lean does', async () => {
  const shots = fs.mkdtempSync(path.join(os.tmpdir(), 'trelvo-lean-'));
  try {
    execFileSync(nativeProgram('trelvo'), ['simulate', path.join(__dirname, 'data', 'lean-frame.json'), '--screenshots', shots], { stdio: 'pipe' });
    const simulated = 'data:image/png;base64,' + fs.readFileSync(path.join(shots, 'lean.png')).toString('base64');
    const phone = await Phone.open(browser, server, { store: STORED, init: [[refuseCamera]] });
    try {
      await phone.load();
      await phone.allowLocation();
      await phone.hold(0.6, 0);
      await phone.page.waitForTimeout(2500);  // the low-pass filter settles
      const middles = await phone.page.evaluate(async (url) => {
        const middle = (canvas, k) => {
          const rows = [];
          for (let y = 286; y <= 298; y += 4) {
            const d = canvas.getContext('2d').getImageData(0, Math.round(y * k), canvas.width, 1).data;
            let sum = 0, n = 0;
            for (let x = 0; x < canvas.width; ++x) {
              const [r, g, b] = [d[4 * x], d[4 * x + 1], d[4 * x + 2]];
              if (r > 30 && Math.max(r, g, b) - Math.min(r, g, b) < 12) { sum += x; ++n; }
            }
            rows.push(n ? sum / n / k : NaN);
          }
          return rows;
        };
        const img = new Image();
        img.src = url;
        await img.decode();
        const c = document.createElement('canvas');
        c.width = img.width; c.height = img.height;
        c.getContext('2d').drawImage(img, 0, 0);
        const screen = document.getElementById('screen');
        return { simulated: middle(c, img.width / 320), browser: middle(screen, screen.width / 320) };
      }, simulated);
      middles.simulated.forEach((sim, i) => {
        assert.ok(sim > 168, `the simulated road leans right: its middle at ${sim} points in row ${i}`);
        assert.ok(Math.abs(middles.browser[i] - sim) < 1.5, `row ${i}: the browser's road at ${middles.browser[i]}, the simulated at ${sim} points`);
      });
      assert.deepEqual(phone.errors, []);
    } finally {
      await phone.close();
    }
  } finally {
    fs.rmSync(shots, { recursive: true, force: true });
  }
});

// The same moment on the simulated phone and in the browser: the settled setup screen of a first launch
// at 320 x 480 points, 2 pixels a point. Shapes, fills and images are drawn by the same Cairo code on both;
// the glyphs are Pango's on one and the browser's on the other (same Nimbus Sans, other rasterisers and
// hinting), so only pixels near text may differ. Measured: about 2 % of the pixels differ by more than 48
// in a channel; the tolerance allows 5 %, and a mean difference under 4 per channel.
test('a frame in the browser matches the simulated phone\'s frame of the same moment', async () => {
  const shots = fs.mkdtempSync(path.join(os.tmpdir(), 'trelvo-frame-'));
  try {
    execFileSync(nativeProgram('trelvo'), ['simulate', path.join(__dirname, 'data', 'setup-frame.json'), '--screenshots', shots], { stdio: 'pipe' });
    const simulated = 'data:image/png;base64,' + fs.readFileSync(path.join(shots, 'setup.png')).toString('base64');
    const phone = await Phone.open(browser, server, { scale: 2 });
    try {
      await phone.load();
      await phone.line(/present screen="SetupViewController"/);
      await phone.page.waitForTimeout(2500);  // the flip settles, as at 4.5 s on the simulated phone
      const result = await phone.page.evaluate(async (url) => {
        const img = new Image();
        img.src = url;
        await img.decode();
        const screen = document.getElementById('screen');
        const c = document.createElement('canvas');
        c.width = img.width; c.height = img.height;
        const ctx = c.getContext('2d');
        ctx.drawImage(img, 0, 0);
        const a = ctx.getImageData(0, 0, c.width, c.height).data;
        const b = screen.getContext('2d').getImageData(0, 0, screen.width, screen.height).data;
        if (a.length !== b.length) return { size: [c.width, c.height, screen.width, screen.height] };
        let differing = 0, sum = 0;
        for (let i = 0; i < a.length; i += 4) {
          const d = Math.max(Math.abs(a[i] - b[i]), Math.abs(a[i + 1] - b[i + 1]), Math.abs(a[i + 2] - b[i + 2]));
          sum += Math.abs(a[i] - b[i]) + Math.abs(a[i + 1] - b[i + 1]) + Math.abs(a[i + 2] - b[i + 2]);
          if (d > 48) ++differing;
        }
        return { differing: differing / (a.length / 4), mean: sum / (a.length / 4 * 3) };
      }, simulated);
      assert.equal(result.size, undefined, `frame sizes differ: ${result.size}`);
      console.log(`# frame comparison: ${(result.differing * 100).toFixed(2)} % of pixels differ by > 48, mean difference ${result.mean.toFixed(2)}`);
      assert.ok(result.differing < 0.05, `${(result.differing * 100).toFixed(2)} % of the pixels differ`);
      assert.ok(result.mean < 4, `mean difference ${result.mean.toFixed(2)}`);
    } finally {
      await phone.close();
    }
  } finally {
    fs.rmSync(shots, { recursive: true, force: true });
  }
});
