// The browser side of the web device (linked in front of the application's WebAssembly): sensors, camera,
// sound, storage, links and text, each a small object the C++ device calls. Everything here runs on the
// page's one thread and never blocks: answers that take time (permissions, the camera, fixes) come back
// later as calls into the module, which queue them on the application's run loop.
// The resources are packed into the module's file system at /resources.
Module.preRun = [].concat(Module.preRun || [], () => { ENV.TRELVO_RESOURCES = '/resources'; });

Module.trelvo = (() => {
  const page = () => Module.trelvoPage || {};
  const log = (...args) => console.info('[trelvo]', ...args);

  // ---- The run loop on the browser's event loop: a timer for the next due event, a soon-call on input.
  let pumpTimer = null, pumpDue = Infinity;
  function schedulePump(delayMs) {
    const due = performance.now() + Math.max(0, delayMs);
    if (pumpTimer !== null && due >= pumpDue) return;
    if (pumpTimer !== null) clearTimeout(pumpTimer);
    pumpDue = due;
    pumpTimer = setTimeout(() => {
      pumpTimer = null;
      pumpDue = Infinity;
      const next = Module._trelvo_web_pump();  // ms until the next event, or < 0 for none
      store.persist();
      if (next >= 0) schedulePump(next);
    }, Math.max(0, delayMs));
  }

  // ---- Motion: the newest reading including gravity, raw (m/s^2, quantized by the browser to 0.1), from
  // devicemotion's accelerationIncludingGravity and, where the browser has it, the Generic Sensor
  // Accelerometer (same quantity and signs; Chromium's emulation and some Chromium builds feed only that).
  const motion = {
    x: null, y: null, z: null, listening: false, asked: false,
    start() {
      if (this.listening) return;
      this.listening = true;
      window.addEventListener('devicemotion', (e) => {
        const g = e.accelerationIncludingGravity;
        if (!g || g.x === null || g.y === null || g.z === null) return;
        this.x = g.x; this.y = g.y; this.z = g.z;
      });
      if (typeof Accelerometer !== 'function') return;
      try {
        const sensor = new Accelerometer({ frequency: 60 });
        sensor.addEventListener('reading', () => { this.x = sensor.x; this.y = sensor.y; this.z = sensor.z; });
        sensor.addEventListener('error', (e) => log('accelerometer', e.error.name));
        sensor.start();
      } catch (e) {
        log('accelerometer', e.name);
      }
    },
    // iOS asks for motion only from a tap; elsewhere the events simply flow. Asked once a person answers; an
    // ask the browser turns down before anyone answered it (no tap it counts, as Safari may say of a touch
    // that has not lifted yet) is asked again at the next tap.
    askOnTap() {
      if (this.asked) return;
      if (typeof DeviceMotionEvent === 'undefined' || typeof DeviceMotionEvent.requestPermission !== 'function') return;
      this.asked = true;
      let asking;
      try {
        asking = Promise.resolve(DeviceMotionEvent.requestPermission());
      } catch (e) {
        asking = Promise.reject(e);
      }
      asking.then((answer) => log('motion permission', answer), (e) => {
        log('motion permission', e.name || e.message);
        this.asked = false;
      });
    },
  };

  // ---- Location: the app's prompt first (its purpose), then the browser's own.
  const location = {
    watch: null,
    start(purpose) {
      page().askLocation(purpose, (allowed) => {
        log('location prompt', allowed ? 'allowed' : 'refused');
        if (!allowed || !('geolocation' in navigator)) return;
        this.watch = navigator.geolocation.watchPosition((p) => {
          const c = p.coords;
          const n = (v) => (v === null || v === undefined || Number.isNaN(v) ? NaN : v);
          Module._trelvo_web_fix(c.latitude, c.longitude, n(c.altitude), n(c.accuracy), n(c.altitudeAccuracy), n(c.speed));
        }, (e) => log('location', e.message), { enableHighAccuracy: true, maximumAge: 0 });
      });
    },
    stop() {
      if (this.watch !== null) navigator.geolocation.clearWatch(this.watch);
      this.watch = null;
    },
  };

  // ---- Camera: the rear camera into a video element; frames read back at a modest size for the backdrop.
  const camera = {
    video: null, stream: null, canvas: null, context: null, lastTime: -1, width: 0, height: 0,
    start() {
      if (this.stream || !navigator.mediaDevices || !navigator.mediaDevices.getUserMedia) return;
      navigator.mediaDevices.getUserMedia({ video: { facingMode: 'environment' }, audio: false }).then((stream) => {
        this.stream = stream;
        this.video = document.createElement('video');
        this.video.muted = true;
        this.video.playsInline = true;
        this.video.setAttribute('playsinline', '');
        this.video.srcObject = stream;
        return this.video.play();
      }).then(() => log('camera running')).catch((e) => { log('camera', e.name || e.message); this.stop(); });
    },
    stop() {
      if (this.stream) this.stream.getTracks().forEach((t) => t.stop());
      this.stream = null;
      this.video = null;
      this.lastTime = -1;
    },
    running() { return !!(this.video && this.video.readyState >= 2 && this.video.videoWidth > 0); },
    // Writes the newest picture (premultiplied, Cairo's byte order) into a buffer the module allocates;
    // returns 0 when nothing changed since the last call.
    frame(maxWidth) {
      if (!this.running() || this.video.currentTime === this.lastTime) return 0;
      this.lastTime = this.video.currentTime;
      const scale = Math.min(1, maxWidth / this.video.videoWidth);
      const w = Math.max(1, Math.round(this.video.videoWidth * scale)), h = Math.max(1, Math.round(this.video.videoHeight * scale));
      if (!this.canvas || this.width !== w || this.height !== h) {
        this.canvas = document.createElement('canvas');
        this.canvas.width = w; this.canvas.height = h;
        this.context = this.canvas.getContext('2d', { willReadFrequently: true });
        this.width = w; this.height = h;
      }
      this.context.drawImage(this.video, 0, 0, w, h);
      const rgba = this.context.getImageData(0, 0, w, h).data;
      const ptr = Module._trelvo_web_camera_buffer(w, h);
      if (!ptr) return 0;
      toCairo(rgba, ptr, w * h, true);
      return 1;
    },
  };

  // RGBA (straight alpha) to Cairo's ARGB32 in little-endian memory (B, G, R, A), premultiplied.
  function toCairo(rgba, ptr, count, opaque) {
    const out = HEAPU8;
    for (let i = 0, o = ptr; i < count * 4; i += 4, o += 4) {
      const a = opaque ? 255 : rgba[i + 3];
      if (a === 255) {
        out[o] = rgba[i + 2]; out[o + 1] = rgba[i + 1]; out[o + 2] = rgba[i]; out[o + 3] = 255;
      } else {
        out[o] = (rgba[i + 2] * a + 127) / 255 | 0; out[o + 1] = (rgba[i + 1] * a + 127) / 255 | 0;
        out[o + 2] = (rgba[i] * a + 127) / 255 | 0; out[o + 3] = a;
      }
    }
  }

  // ---- Sound: Web Audio, unlocked by the first tap; each file decoded once by the browser.
  const sound = {
    context: null, buffers: new Map(),
    unlock() {
      const Ctx = window.AudioContext || window.webkitAudioContext;
      if (!Ctx) return;
      if (!this.context) this.context = new Ctx();
      if (this.context.state === 'suspended') this.context.resume();
    },
    play(name, path) {
      log('sound', name);
      if (!this.context) return;  // no tap yet: the browser would not play it anyway
      const start = (buffer) => {
        const source = this.context.createBufferSource();
        source.buffer = buffer;
        source.connect(this.context.destination);
        source.start();
      };
      const cached = this.buffers.get(path);
      if (cached instanceof AudioBuffer) { start(cached); return; }
      if (cached) { cached.then((b) => b && start(b)); return; }
      let bytes;
      try { bytes = FS.readFile(path); } catch (e) { log('sound file missing', path); return; }
      const copy = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
      const decoding = new Promise((resolve) => this.context.decodeAudioData(copy, resolve, () => resolve(null)))
        .then((buffer) => { this.buffers.set(path, buffer); if (!buffer) log('sound not decoded', path); return buffer; });
      this.buffers.set(path, decoding);
      decoding.then((b) => b && start(b));
    },
    vibrate() {
      log('vibrate');
      if (navigator.vibrate) navigator.vibrate(400);
    },
  };

  // ---- Store: the settings file mirrored whole into localStorage, so a closed tab leaves the last whole store.
  const store = {
    key: 'trelvo.user-defaults', folder: '/store', stamp: null,
    restore() {
      FS.mkdirTree(this.folder);
      const text = localStorage.getItem(this.key);
      if (text !== null) FS.writeFile(this.folder + '/user-defaults.json', text);
      this.stamp = this.currentStamp();
    },
    currentStamp() {
      try { const s = FS.stat(this.folder + '/user-defaults.json'); return s.mtime.getTime() + ':' + s.size + ':' + s.ino; } catch (e) { return null; }
    },
    persist() {
      const stamp = this.currentStamp();
      if (stamp === this.stamp) return;
      this.stamp = stamp;
      if (stamp === null) return;
      try {
        localStorage.setItem(this.key, FS.readFile(this.folder + '/user-defaults.json', { encoding: 'utf8' }));
      } catch (e) { log('settings not saved', e.message); }
    },
  };

  // ---- Address book: the browser's contact picker (the Contact Picker API: Android's Chrome; iPhone Safari
  // behind a setting), one person's names and numbers. It opens only within a tap's activation, which
  // the app's picker screen reaches soon after the tap; a refusal or failure answers as a cancel.
  const contacts = {
    available() { return !!(navigator.contacts && typeof navigator.contacts.select === 'function'); },
    pick() {
      let asked;
      try {
        asked = navigator.contacts.select(['name', 'tel'], { multiple: false });
      } catch (e) {
        asked = Promise.reject(e);
      }
      Promise.resolve(asked).then((people) => this.answer(people && people[0]), (e) => {
        log('contact picker', e.name || e.message);
        this.answer(null);
      });
    },
    answer(person) {
      if (!person) { Module._trelvo_web_person(0, 0, 0, 0, 0); return; }
      const texts = (list) => (Array.isArray(list) ? list.filter((t) => typeof t === 'string') : []);
      const allocated = [];
      const array = (list) => {
        const ptr = Module._malloc(4 * Math.max(1, list.length));
        allocated.push(ptr);
        list.forEach((text, i) => { const p = newString(text); allocated.push(p); HEAPU32[(ptr >> 2) + i] = p; });
        return ptr;
      };
      const names = texts(person.name), phones = texts(person.tel);
      try {
        Module._trelvo_web_person(1, array(names), names.length, array(phones), phones.length);
      } finally {
        allocated.forEach((p) => Module._free(p));
      }
    },
  };

  // ---- Links: the dialler and the messages app.
  function open(link) {
    log('open', link);
    page().openLink ? page().openLink(link) : window.location.assign(link);
  }

  // ---- Text: the browser's text engine for the drawing layer's fonts.
  const text = {
    canvas: null, context: null, cache: new Map(),
    ctx() {
      if (!this.context) {
        this.canvas = document.createElement('canvas');
        this.canvas.width = 1; this.canvas.height = 1;
        this.context = this.canvas.getContext('2d', { willReadFrequently: true });
      }
      return this.context;
    },
    // Lines at newlines, and past wrapWidth between words, or inside a word too long for a line.
    lines(css, str, wrapWidth) {
      const key = css + '\u0000' + wrapWidth + '\u0000' + str;
      const hit = this.cache.get(key);
      if (hit) return hit;
      const c = this.ctx();
      c.font = css;
      const width = (s) => c.measureText(s).width;
      const out = [];
      for (const paragraph of str.split('\n')) {
        if (!(wrapWidth > 0) || width(paragraph) <= wrapWidth) { out.push(paragraph); continue; }
        let line = '';
        for (const word of paragraph.split(/(?<= )/)) {
          if (width(line + word.trimEnd()) <= wrapWidth) { line += word; continue; }
          if (line) { out.push(line.trimEnd()); line = ''; }
          let rest = word;
          while (width(rest.trimEnd()) > wrapWidth && rest.length > 1) {
            let n = 1;
            while (n < rest.length && width(rest.slice(0, n + 1)) <= wrapWidth) ++n;
            out.push(rest.slice(0, n));
            rest = rest.slice(n);
          }
          line = rest;
        }
        out.push(line.trimEnd());
      }
      if (this.cache.size > 512) this.cache.clear();
      this.cache.set(key, out);
      return out;
    },
    layout(css, str, wrapWidth, outPtr, capacity) {
      const lines = this.lines(css, str, wrapWidth);
      const c = this.ctx();
      c.font = css;
      const probe = c.measureText('Hg');
      const out = outPtr >> 3;
      HEAPF64[out] = probe.fontBoundingBoxAscent;
      HEAPF64[out + 1] = probe.fontBoundingBoxDescent;
      lines.slice(0, capacity).forEach((line, i) => {
        const m = c.measureText(line);
        const at = out + 2 + 5 * i;
        const inked = line.trim().length > 0;
        HEAPF64[at] = m.width;
        HEAPF64[at + 1] = inked ? -m.actualBoundingBoxLeft : 0;
        HEAPF64[at + 2] = inked ? m.actualBoundingBoxRight : 0;
        HEAPF64[at + 3] = inked ? m.actualBoundingBoxAscent : 0;
        HEAPF64[at + 4] = inked ? m.actualBoundingBoxDescent : 0;
      });
      return lines.length;
    },
    draw(css, str, wrapWidth, pensPtr, count, rgba, scale, width, height, pixelsPtr) {
      const lines = this.lines(css, str, wrapWidth);
      const c = this.ctx();
      if (this.canvas.width < width || this.canvas.height < height) {
        this.canvas.width = Math.max(this.canvas.width, width);
        this.canvas.height = Math.max(this.canvas.height, height);
      }
      c.setTransform(1, 0, 0, 1, 0, 0);
      c.clearRect(0, 0, width, height);
      c.setTransform(scale, 0, 0, scale, 0, 0);
      c.font = css;
      c.textBaseline = 'alphabetic';
      c.textAlign = 'left';
      // (No destructuring here: Emscripten's JavaScript optimiser drops it.)
      c.fillStyle = `rgba(${Math.round(rgba[0] * 255)}, ${Math.round(rgba[1] * 255)}, ${Math.round(rgba[2] * 255)}, ${rgba[3]})`;
      const pens = pensPtr >> 3;
      for (let i = 0; i < Math.min(count, lines.length); ++i) c.fillText(lines[i], HEAPF64[pens + 2 * i], HEAPF64[pens + 2 * i + 1]);
      toCairo(c.getImageData(0, 0, width, height).data, pixelsPtr, width * height, false);
    },
  };

  const isPhone = () => (navigator.userAgentData && navigator.userAgentData.mobile) ||
    /Android|iPhone|iPad|iPod|Mobile/i.test(navigator.userAgent);

  // A copy of `str` in the module's memory (UTF-8, zero-terminated); the receiver frees it.
  function newString(str) {
    const size = lengthBytesUTF8(str) + 1;
    const ptr = Module._malloc(size);
    stringToUTF8(str, ptr, size);
    return ptr;
  }

  return { newString, schedulePump, motion, location, camera, sound, store, contacts, open, text, isPhone, log };
})();
Module.trelvoText = Module.trelvo.text;
