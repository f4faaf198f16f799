// The page around the application: sizes the phone's screen to the window in points (letterboxed, inside
// the safe areas), shows the frames the application composes, turns touches, the mouse and keys into its
// input, asks for what only a tap may ask for (sound, motion, the screen kept awake), shows the location
// prompt, and loads the application once its fonts are there. Works offline through the service worker.
'use strict';
(() => {
  const canvas = document.getElementById('screen');
  const search = new URLSearchParams(location.search);

  // The phone's screen in points: the app's layouts fit 320x480 to 390x844; other windows are letterboxed.
  const safe = getComputedStyle(document.getElementById('safe'));
  const inset = (side) => parseFloat(safe['padding' + side]) || 0;
  const availableWidth = Math.max(1, window.innerWidth - inset('Left') - inset('Right'));
  const availableHeight = Math.max(1, window.innerHeight - inset('Top') - inset('Bottom'));
  const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));
  const width = Math.round(clamp(availableWidth, 320, 390));
  const height = Math.round(clamp(availableHeight, 480, 844));
  const scale = Math.min(2, Math.max(1, Math.round(window.devicePixelRatio || 1)));
  // The screen keeps its size in points for the run; the window may change around it (full screen hides
  // the browser's bars), and the screen stays centred in it.
  function place() {
    const w = Math.max(1, window.innerWidth - inset('Left') - inset('Right'));
    const h = Math.max(1, window.innerHeight - inset('Top') - inset('Bottom'));
    const fit = Math.min(1, w / width, h / height);
    Object.assign(canvas.style, {
      width: width * fit + 'px', height: height * fit + 'px',
      left: inset('Left') + (w - width * fit) / 2 + 'px', top: inset('Top') + (h - height * fit) / 2 + 'px',
    });
  }
  place();
  window.addEventListener('resize', place);
  canvas.width = width * scale;
  canvas.height = height * scale;
  const context = canvas.getContext('2d', { alpha: false });

  // Which way the browser reports gravity can be switched by a person who sees the guide lean the wrong
  // way (?motion=flipped or ?motion=standard), and is kept.
  if (search.has('motion')) localStorage.setItem('trelvo.motionSign', search.get('motion') === 'flipped' ? 'flipped' : 'standard');
  const options = {
    width, height, scale,
    motionSign: localStorage.getItem('trelvo.motionSign') || 'standard',
    phone: (navigator.userAgentData && navigator.userAgentData.mobile) || /Android|iPhone|iPad|iPod|Mobile/i.test(navigator.userAgent) ? 1 : 0,
    userAgent: navigator.userAgent,
  };

  // Frames: the damaged rectangle is copied at once (the pixels are the application's only during the
  // call) and shown at the next animation frame.
  let image = null, dirty = null, shown = false;
  function present(ptr, w, h, stride, x, y, dw, dh) {
    if (!image || image.width !== w || image.height !== h) image = context.createImageData(w, h);
    const from = Module.HEAPU8, to = image.data;
    for (let row = y; row < y + dh; ++row) {
      let i = ptr + row * stride + x * 4, o = (row * w + x) * 4;
      for (let col = 0; col < dw; ++col, i += 4, o += 4) {
        to[o] = from[i + 2]; to[o + 1] = from[i + 1]; to[o + 2] = from[i]; to[o + 3] = 255;
      }
    }
    const box = { x0: x, y0: y, x1: x + dw, y1: y + dh };
    const first = dirty === null;
    dirty = first ? box : { x0: Math.min(dirty.x0, box.x0), y0: Math.min(dirty.y0, box.y0), x1: Math.max(dirty.x1, box.x1), y1: Math.max(dirty.y1, box.y1) };
    if (first) requestAnimationFrame(show);
  }
  function show() {
    const d = dirty;
    dirty = null;
    if (!d || !image) return;
    context.putImageData(image, 0, 0, d.x0, d.y0, d.x1 - d.x0, d.y1 - d.y0);
    if (!shown) {
      shown = true;
      window.trelvoFirstFrameMs = performance.now();
      console.info('[trelvo] first frame', Math.round(window.trelvoFirstFrameMs), 'ms');
    }
  }

  // The app's own location prompt with its purpose; the browser's prompt follows an OK. As on the phone
  // platform the app was written for, an OK is asked for once and kept (the browser keeps its own answer
  // too); after Don't Allow the next launch asks again, since a page has no settings screen to undo it in.
  const locationAllowed = 'trelvo.locationAllowed';
  function askLocation(purpose, answer) {
    if (localStorage.getItem(locationAllowed) === 'yes') { answer(true); return; }
    const sheet = document.getElementById('location-prompt');
    document.getElementById('location-purpose').textContent = purpose;
    sheet.hidden = false;
    const done = (allowed) => () => {
      sheet.hidden = true;
      try {
        if (allowed) localStorage.setItem(locationAllowed, 'yes');
      } catch (e) { /* storage full or refused: ask again next time */ }
      answer(allowed);
    };
    document.getElementById('location-allow').onclick = done(true);
    document.getElementById('location-refuse').onclick = done(false);
  }

  let toastTimer = null;
  function toast(text) {
    const t = document.getElementById('toast');
    t.textContent = text;
    t.hidden = false;
    clearTimeout(toastTimer);
    toastTimer = setTimeout(() => { t.hidden = true; }, 5000);
  }

  function failed(message) {
    console.error('[trelvo] failed', message);
    toast('Trelvo stopped: ' + message);
  }

  // What only a tap may start: sound, iOS's motion permission, the screen kept awake, the portrait lock.
  let wakeLock = null, wakeAsked = false;  // one lock, and one ask at a time
  function keepAwake() {
    if (!('wakeLock' in navigator) || wakeLock || wakeAsked || document.visibilityState !== 'visible') return;
    wakeAsked = true;
    navigator.wakeLock.request('screen').then((lock) => {
      wakeLock = lock;
      lock.addEventListener('release', () => { wakeLock = null; });
    }).catch(() => {}).finally(() => { wakeAsked = false; });
  }
  document.addEventListener('visibilitychange', keepAwake);
  function onTap() {
    const t = Module.trelvo;
    if (!t) return;
    t.sound.unlock();
    t.motion.askOnTap();
    keepAwake();
  }

  // A test is walked in portrait: the Start tap locks the orientation where the browser allows it. Android's
  // Chrome locks only a page shown full screen (or installed), so the page asks for full screen first where
  // the browser offers it; iPhone Safari has neither for a page, desktop browsers refuse the lock. Either
  // refusal is harmless: the test runs as it would without.
  function holdPortrait() {
    const refused = (what) => (e) => Module.trelvo.log(what + ' refused', (e && e.name) || String(e));
    const attempt = (what, call) => {
      try { return Promise.resolve(call()).catch(refused(what)); } catch (e) { refused(what)(e); return Promise.resolve(); }
    };
    const lock = () => {
      if (screen.orientation && typeof screen.orientation.lock === 'function') attempt('orientation lock', () => screen.orientation.lock('portrait'));
    };
    const root = document.documentElement;
    if (document.fullscreenEnabled && !document.fullscreenElement && typeof root.requestFullscreen === 'function') {
      attempt('full screen', () => root.requestFullscreen({ navigationUI: 'hide' })).then(lock);
    } else {
      lock();
    }
  }
  // Whether a tap at the point (in points) lands on a control that sends `action` on the front screen.
  function tapSends(x, y, action) {
    if (!Module._trelvo_web_control_sends) return false;
    const text = Module.trelvo.newString(action);
    try { return Module._trelvo_web_control_sends(x, y, text) !== 0; } finally { Module._free(text); }
  }

  // Touches and the mouse, in points of the phone's screen.
  const down = new Set();
  function point(e) {
    const r = canvas.getBoundingClientRect();
    return [(e.clientX - r.left) * width / r.width, (e.clientY - r.top) * height / r.height];
  }
  function touch(phase, e) {
    if (!Module._trelvo_web_touch) return;
    const [x, y] = point(e);
    Module._trelvo_web_touch(phase, x, y, e.pointerId | 0);
  }
  canvas.addEventListener('pointerdown', (e) => {
    e.preventDefault();
    onTap();
    down.add(e.pointerId);
    canvas.setPointerCapture(e.pointerId);
    touch(0, e);
  });
  canvas.addEventListener('pointermove', (e) => { if (down.has(e.pointerId)) touch(1, e); });
  canvas.addEventListener('pointerup', (e) => {
    if (!down.delete(e.pointerId)) return;
    // The tap's asks again as the finger lifts: browsers that count a touch as a tap only then (Safari
    // plays sound only from touchend) answer these; what the press already started is left as it is.
    onTap();
    // Here, inside the tap's own event, the browser still lets the page go full screen.
    const [x, y] = point(e);
    if (tapSends(x, y, 'start')) holdPortrait();
    touch(2, e);
  });
  canvas.addEventListener('pointercancel', (e) => { if (down.delete(e.pointerId)) touch(3, e); });
  document.addEventListener('gesturestart', (e) => e.preventDefault());
  document.addEventListener('touchmove', (e) => e.preventDefault(), { passive: false });

  // A physical keyboard types into the field that has the app's keyboard.
  function withString(text, call) {
    const ptr = Module.trelvo.newString(text);
    try { call(ptr); } finally { Module._free(ptr); }
  }
  document.addEventListener('keydown', (e) => {
    if (!Module._trelvo_web_key || e.ctrlKey || e.metaKey || e.altKey) return;
    if (e.key === 'Enter' || e.key === 'Backspace') {
      e.preventDefault();
      withString(e.key === 'Enter' ? 'return' : 'delete', Module._trelvo_web_key);
    } else if ([...e.key].length === 1) {
      e.preventDefault();
      withString(e.key, Module._trelvo_web_text);
    }
  });

  window.Module = {
    trelvoPage: {
      options: () => options, present, askLocation, failed,
      noAddressBook: () => toast('This browser lets the page read no address book: type the number instead.'),
      openLink: (link) => { window.location.href = link; },
    },
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
  };

  if ('serviceWorker' in navigator) navigator.serviceWorker.register('sw.js').catch((e) => console.warn('[trelvo] offline use unavailable', e));

  // The application draws text in the bundled face, so it starts once the face is loaded.
  Promise.all(['400 16px "Nimbus Sans"', '700 16px "Nimbus Sans"'].map((f) => document.fonts.load(f)))
    .catch(() => {})
    .then(() => {
      const script = document.createElement('script');
      script.src = 'trelvo.js';
      document.body.appendChild(script);
    });
})();
