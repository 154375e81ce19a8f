// The page's half of the web platform (platform/web/web_platform.cpp is the other half): the
// canvas the surface is shown on, the keys from keyboard events, the browser's local time and
// the three waits. The waits are timers that suspend the compiled program (Asyncify) and
// resume it when they fire, so the page does nothing at all between them.
//
// Exposed for the page and its tests as window.chronoluminax:
//   state          "starting", "running", "preview" (an ?at face), "ended" or "failed"
//   message        the line shown on the page (a failure, or after the end how to start
//                  again), or ""
//   surfaceBits()  the surface last shown, packed as a PBM raster: 80 bytes a row, the
//                  leftmost pixel in the high bit, 1 for a lit pixel (a base64 string)
//   textRows()     the 25 rows of the text grid as print_text last wrote them
//   drawWhole()    draws the canvas again from the picture last shown, all of it at once
//   wakeups        how many times a wait has ended and the program has run again
//   keyCode(init)  what a keydown event made of init gives the program: a character code,
//                  256 plus a PC scan code, or -1 for nothing
// and, when the page finds an array in window.clxFrameLog before it starts, one entry for
// every changed picture it shows: {seq, t, read, digest, added, removed, rect}.

mergeInto(LibraryManager.library, {
  $ClxPage__postset: 'ClxPage.publish();',
  $ClxPage: {
    Width: 640,
    Height: 200,
    // The build's frames at most 60 a second, however fast the display refreshes.
    FramePeriod: 1000 / 60,
    // A hidden page gets no animation frames; the build then goes on at this pace.
    HiddenFramePeriod: 250,
    // Keys the page holds between two looks of the program; later ones are dropped.
    KeyQueueLimit: 16,
    // Offsets of the wall clock from the monotonic clock beyond this are taken as a set clock.
    ClockSetTolerance: 20,
    // Enlarged rows around a change that the smooth scale of the rows beside it may read.
    ScaleMargin: 2,

    status: null,
    canvas: null,
    context: null,
    source: null,        // the surface at 1:1 in the ink colour
    sourceContext: null,
    sourceImage: null,
    sourceWords: null,   // its pixels as RGBA words
    enlarged: null,      // the surface enlarged by whole factors
    enlargedContext: null,
    ink: 0xffffffff,     // as a little-endian RGBA word
    shown: null,         // the last picture shown, one byte a pixel
    text: null,          // its text grid
    havePicture: false,
    keys: [],
    wake: null,          // ends the current wait early when a key arrives
    listening: false,
    resizeObserver: null,
    deviceSize: null,    // the canvas's size in device pixels, when the browser says it
    clockOffset: null,   // wall clock minus monotonic clock, in milliseconds
    lastRead: null,      // the local time of the last reading, for the frame log
    seq: 0,

    publish: function() {
      var page = ClxPage;
      page.status = {
        state: 'starting',
        message: '',
        wakeups: 0,
        surfaceBits: function() { return page.packedBits(); },
        textRows: function() { return page.textRows(); },
        drawWhole: function() { page.redraw(null); },
        keyCode: function(init) { return page.keyCode(new KeyboardEvent('keydown', init)); },
      };
      if (typeof window != 'undefined') window.chronoluminax = page.status;
    },

    // ---- the time of day ----
    // Milliseconds since the epoch, finer than a millisecond: the monotonic clock from the
    // instant the page began (performance.timeOrigin), taken afresh from the wall clock when
    // the two part (the system clock was set, or the machine slept).
    wallNow: function() {
      var page = ClxPage;
      var mono = performance.now();
      var wall = Date.now();  // whole milliseconds, cut short
      if (page.clockOffset === null) page.clockOffset = performance.timeOrigin || wall - mono;
      if (Math.abs(mono + page.clockOffset - wall) > page.ClockSetTolerance) page.clockOffset = wall + 0.5 - mono;
      return mono + page.clockOffset;
    },

    // ---- keys ----
    // The window's key table, from the program when the page opens (browser_key_table in
    // platform/window/keys.h): a key's name -> [its code, its code with Alt].
    keyTable: {},
    Toggle: -2,  // the code of the toggle of full screen (F11, Alt+Enter)
    // Keys the browser would otherwise act on (scrolling, focus, history, help).
    keepFromBrowser: {
      Tab: 1, Backspace: 1, F1: 1, Home: 1, End: 1, PageUp: 1, PageDown: 1,
      ArrowUp: 1, ArrowDown: 1, ArrowLeft: 1, ArrowRight: 1, ' ': 1,
    },

    setKeyTable: function(text) {
      var table = {};
      text.split(',').forEach(function(row) {
        var f = row.split(':');
        if (f.length === 3) table[f[0]] = [Number(f[1]), Number(f[2])];
      });
      ClxPage.keyTable = table;
    },

    // What a key means: a character code, 256 plus a PC scan code, Toggle for full screen, or
    // -1 for a key that means nothing to the program.
    keyMeaning: function(e) {
      var page = ClxPage;
      var row = Object.prototype.hasOwnProperty.call(page.keyTable, e.key) ? page.keyTable[e.key] : null;
      if (row) return e.altKey ? row[1] : row[0];
      // Printable ASCII, as typed (shifted or not); with Ctrl or a system key it is a
      // command of the browser, not a key of the clock, unless Ctrl is half of AltGr.
      var altGraph = e.getModifierState && e.getModifierState('AltGraph');
      if (e.key.length === 1 && (!e.ctrlKey || altGraph) && !e.metaKey) {
        var c = e.key.charCodeAt(0);
        if (c >= 32 && c <= 126) return c;
      }
      return -1;
    },

    // A key as the program reads it: a character code, or 256 plus a PC scan code; -1 for
    // a key that means nothing to it (the toggles of full screen included).
    keyCode: function(e) {
      var code = ClxPage.keyMeaning(e);
      return code === ClxPage.Toggle ? -1 : code;
    },

    onKeyDown: function(e) {
      var page = ClxPage;
      var code = page.keyMeaning(e);
      // Full screen on and off: never keys of the program, and not repeated while held.
      if (code === page.Toggle) {
        e.preventDefault();
        if (!e.repeat) page.toggleFullscreen();
        return;
      }
      if (code < 0) return;
      if (e.key in page.keepFromBrowser) e.preventDefault();
      if (page.keys.length < page.KeyQueueLimit) page.keys.push(code);
      if (page.wake) page.wake();
    },

    // A click or a tap is a key with nothing else to it (a space): on a tablet or a kiosk
    // with no keyboard it leaves the title screen, and on the clock it changes nothing.
    onClick: function(e) {
      var page = ClxPage;
      if (e.button !== 0) return;
      if (page.keys.length < page.KeyQueueLimit) page.keys.push(32);
      if (page.wake) page.wake();
    },

    onDoubleClick: function(e) {
      e.preventDefault();
      ClxPage.toggleFullscreen();
    },

    toggleFullscreen: function() {
      var d = document;
      var root = d.documentElement;
      var enter = root.requestFullscreen || root.webkitRequestFullscreen;
      var leave = d.exitFullscreen || d.webkitExitFullscreen;
      var on = d.fullscreenElement || d.webkitFullscreenElement;
      // Some browsers have no full screen for a page (phones, some frames): nothing happens.
      if (!enter || !leave) return;
      var done = on ? leave.call(d) : enter.call(root);
      // A browser that refuses (no user gesture, a frame without permission) leaves it as it is.
      if (done && done.catch) done.catch(function(error) { console.warn('full screen: ' + error.message); });
    },

    // ---- the picture ----
    // The canvas covers the page; its backing store has one pixel per device pixel.
    fitCanvas: function() {
      var page = ClxPage;
      var c = page.canvas;
      var ratio = window.devicePixelRatio || 1;
      var width = Math.round(c.clientWidth * ratio);
      var height = Math.round(c.clientHeight * ratio);
      // The browser's own count of device pixels is exact where the page's edges fall between
      // them; where it disagrees with the ratio by more than that (an emulated ratio), the
      // ratio is what the page is drawn at.
      var d = page.deviceSize;
      if (d && Math.abs(d[0] - width) <= 1 && Math.abs(d[1] - height) <= 1) {
        width = d[0];
        height = d[1];
      }
      width = Math.max(1, width);
      height = Math.max(1, height);
      if (c.width !== width || c.height !== height) {
        c.width = width;   // clears it to opaque black
        c.height = height;
      }
      page.redraw(null);
    },

    // The largest 4:3 box in the canvas and the whole factors that enlarge the surface to at
    // least its size: the window's rules, from the program (clx_page_fit, platform/fit.h).
    fitBox: function(w, h) {
      var at = _clx_page_fit(w, h) >> 2;
      return { x: HEAP32[at], y: HEAP32[at + 1], width: HEAP32[at + 2], height: HEAP32[at + 3],
               fx: HEAP32[at + 4], fy: HEAP32[at + 5] };
    },

    // Sharp at any size: the surface is enlarged by whole factors with nearest-neighbour
    // sampling to at least the box's size, then scaled smoothly into the box. With `rect`
    // (surface pixels x0, y0, x1, y1) only those pixels are enlarged again, and only the rows
    // of device pixels whose samples can read them are drawn: the whole box's scale under a
    // clip of those rows, widened by ScaleMargin for the filter's reach and out to whole
    // device pixels (a clip edge within a pixel would blend the new pixel with the old). The
    // clip spans the box's whole width: in Chromium a row clipped to begin elsewhere gave some
    // samples weighted a sixteenth otherwise than a whole drawing (the filter's position is
    // worked along the row from where it begins); begun at the box's edge, rows are exact.
    redraw: function(rect) {
      var page = ClxPage;
      if (!page.context || !page.havePicture) return;
      var W = page.Width, H = page.Height;
      var box = page.fitBox(page.canvas.width, page.canvas.height);
      var fx = box.fx, fy = box.fy;
      var e = page.enlarged;
      if (e.width !== W * fx || e.height !== H * fy) {
        e.width = W * fx;
        e.height = H * fy;
        rect = null;
      }
      var r = rect || [0, 0, W - 1, H - 1];
      var w = r[2] - r[0] + 1, h = r[3] - r[1] + 1;
      var ec = page.enlargedContext;
      ec.imageSmoothingEnabled = false;
      ec.drawImage(page.source, r[0], r[1], w, h, r[0] * fx, r[1] * fy, w * fx, h * fy);
      var c = page.context;
      c.imageSmoothingEnabled = true;
      c.imageSmoothingQuality = 'low';
      if (!rect) {
        c.drawImage(e, box.x, box.y, box.width, box.height);
        return;
      }
      // Device rows per enlarged row, and the rows drawn beside the change: the floor and the
      // ceiling of its place already hold the reach of a bilinear scale down; a couple of
      // enlarged rows and two device rows more leave room for a wider filter.
      var sy = box.height / e.height;
      var my = Math.ceil(page.ScaleMargin * Math.max(sy, 1)) + 2;
      var y0 = Math.max(box.y, Math.floor(box.y + r[1] * fy * sy) - my);
      var y1 = Math.min(box.y + box.height, Math.ceil(box.y + (r[3] + 1) * fy * sy) + my);
      c.save();
      c.beginPath();
      c.rect(box.x, y0, box.width, y1 - y0);
      c.clip();
      c.drawImage(e, box.x, box.y, box.width, box.height);
      c.restore();
    },

    // A new picture; `rect` is the part that changed (null: all of it, x1 < x0: none).
    show: function(pixels, text, rect) {
      var page = ClxPage;
      var log = typeof window != 'undefined' && Array.isArray(window.clxFrameLog) ? window.clxFrameLog : null;
      if (log) log.push(page.logEntry(pixels));
      var whole = !page.havePicture || !rect;
      page.text.set(text);
      page.havePicture = true;
      var r = whole ? [0, 0, page.Width - 1, page.Height - 1] : rect;
      if (r[2] < r[0]) return;
      // Only the changed rows of the rectangle differ from what is kept.
      if (whole) page.shown.set(pixels);
      else for (var row = r[1]; row <= r[3]; row++) {
        page.shown.set(pixels.subarray(row * page.Width + r[0], row * page.Width + r[2] + 1), row * page.Width + r[0]);
      }
      var words = page.sourceWords;
      var ink = page.ink;
      for (var y = r[1]; y <= r[3]; y++) {
        for (var i = y * page.Width + r[0], end = y * page.Width + r[2]; i <= end; i++) {
          words[i] = (pixels[i] & 1) ? ink : 0xff000000;
        }
      }
      page.sourceContext.putImageData(page.sourceImage, 0, 0, r[0], r[1], r[2] - r[0] + 1, r[3] - r[1] + 1);
      page.redraw(whole ? null : r);
    },

    // What a test needs to know of a new picture: when it was shown, the time of day last
    // read before it, a digest (FNV-1a over the pixels) and how it differs from the last one.
    logEntry: function(pixels) {
      var page = ClxPage;
      var hash = 0x811c9dc5;
      var added = 0, removed = 0;
      var x0 = page.Width, y0 = page.Height, x1 = -1, y1 = -1;
      for (var i = 0; i < pixels.length; i++) {
        var p = pixels[i] & 1;
        hash = Math.imul(hash ^ p, 0x01000193) >>> 0;
        var before = page.havePicture ? page.shown[i] & 1 : 0;
        if (p === before) continue;
        if (p) added++; else removed++;
        var x = i % page.Width, y = (i - x) / page.Width;
        if (x < x0) x0 = x;
        if (x > x1) x1 = x;
        if (y < y0) y0 = y;
        if (y > y1) y1 = y;
      }
      return {
        seq: ++page.seq,
        t: page.wallNow(),
        read: page.lastRead,
        digest: hash,
        added: added,
        removed: removed,
        rect: x1 < 0 ? null : [x0, y0, x1, y1],
      };
    },

    packedBits: function() {
      var page = ClxPage;
      var rowBytes = page.Width / 8;
      var bytes = new Uint8Array(rowBytes * page.Height);
      if (page.shown && page.havePicture) {
        for (var i = 0; i < page.shown.length; i++) {
          if (page.shown[i] & 1) bytes[i >> 3] |= 0x80 >> (i & 7);
        }
      }
      var s = '';
      for (var j = 0; j < bytes.length; j++) s += String.fromCharCode(bytes[j]);
      return btoa(s);
    },

    textRows: function() {
      var page = ClxPage;
      var rows = [];
      for (var r = 0; r < 25; r++) {
        var line = '';
        for (var c = 0; c < 80; c++) {
          var ch = page.text ? page.text[r * 80 + c] : 0;
          line += ch ? String.fromCharCode(ch) : ' ';
        }
        rows.push(line);
      }
      return rows;
    },

    // ---- the screen kept awake while the clock shows (Screen Wake Lock) ----
    // Asked for when the clock shows and whenever the page is shown again while it does (the
    // browser lets a lock go with a hidden page); let go on the title, at the prompt and at
    // the end. A browser without it, or one that refuses it, changes nothing and says nothing.
    wantAwake: false,
    wakeLock: null,
    asking: false,
    keepAwake: function(want) {
      var page = ClxPage;
      page.wantAwake = want;
      if (typeof navigator == 'undefined' || !navigator.wakeLock) return;
      if (!page.awakeListener && typeof document != 'undefined') {
        page.awakeListener = function() {
          if (document.visibilityState === 'visible') page.keepAwake(page.wantAwake);
        };
        document.addEventListener('visibilitychange', page.awakeListener);
      }
      if (!want) {
        if (page.wakeLock) {
          var lock = page.wakeLock;
          page.wakeLock = null;
          lock.release().catch(function() {});
        }
        return;
      }
      if (page.wakeLock || page.asking) return;
      page.asking = true;
      navigator.wakeLock.request('screen').then(function(lock) {
        page.asking = false;
        // Let go again if the clock went away meanwhile.
        if (!page.wantAwake) { lock.release().catch(function() {}); return; }
        page.wakeLock = lock;
        lock.addEventListener('release', function() { if (page.wakeLock === lock) page.wakeLock = null; });
      }, function() { page.asking = false; });
    },

    setState: function(state, message) {
      var s = ClxPage.status;
      s.state = state;
      if (message !== undefined) s.message = message;
      if (typeof document != 'undefined') document.documentElement.dataset.state = state;
    },

    // ---- the waits ----
    // Suspends the program until `ms` have passed, or until a key arrives when wakeOnKey.
    sleep: function(ms, wakeOnKey) {
      var page = ClxPage;
      Asyncify.handleSleep(function(wakeUp) {
        if (ms <= 0 || (wakeOnKey && page.keys.length > 0)) return wakeUp();
        var timer = 0;
        var done = function() {
          clearTimeout(timer);
          page.wake = null;
          page.status.wakeups++;
          wakeUp();
        };
        // Whole milliseconds, rounded up, so that the wait ends at or after its instant.
        timer = setTimeout(done, Math.ceil(ms));
        if (wakeOnKey) page.wake = done;
      });
    },
  },

  // 0 when the canvas is ready; otherwise 1 (no canvas in the page) or 2 (no 2D drawing).
  clx_page_open__deps: ['$ClxPage'],
  clx_page_open: function(r, g, b, keyTable) {
    var page = ClxPage;
    page.setKeyTable(UTF8ToString(keyTable));
    var canvas = document.getElementById('screen');
    if (!canvas) return 1;
    var context = canvas.getContext('2d', { alpha: false });
    var source = document.createElement('canvas');
    var enlarged = document.createElement('canvas');
    source.width = page.Width;
    source.height = page.Height;
    var sourceContext = source.getContext('2d');
    var enlargedContext = enlarged.getContext('2d', { alpha: false });
    if (!context || !sourceContext || !enlargedContext) return 2;
    page.canvas = canvas;
    page.context = context;
    page.source = source;
    page.sourceContext = sourceContext;
    page.sourceImage = sourceContext.createImageData(page.Width, page.Height);
    page.sourceWords = new Uint32Array(page.sourceImage.data.buffer);
    page.enlarged = enlarged;
    page.enlargedContext = enlargedContext;
    page.ink = ((255 << 24) | (b << 16) | (g << 8) | r) >>> 0;
    page.shown = new Uint8Array(page.Width * page.Height);
    page.text = new Uint8Array(80 * 25);
    page.havePicture = false;
    page.keys = [];
    if (!page.listening) {
      window.addEventListener('keydown', page.onKeyDown);
      canvas.addEventListener('click', page.onClick);
      canvas.addEventListener('dblclick', page.onDoubleClick);
      if (typeof ResizeObserver != 'undefined') {
        page.resizeObserver = new ResizeObserver(function(entries) {
          var e = entries[entries.length - 1];
          var d = e.devicePixelContentBoxSize && e.devicePixelContentBoxSize[0];
          page.deviceSize = d ? [d.inlineSize, d.blockSize] : null;
          page.fitCanvas();
        });
        try {
          page.resizeObserver.observe(canvas, { box: 'device-pixel-content-box' });
        } catch (notSupported) {
          page.resizeObserver.observe(canvas);
        }
      } else {
        window.addEventListener('resize', page.fitCanvas);
      }
      page.listening = true;
    }
    page.fitCanvas();
    return 0;
  },

  // Stops listening; the canvas keeps the last picture shown (the cleared screen at the end).
  clx_page_close__deps: ['$ClxPage'],
  clx_page_close: function() {
    var page = ClxPage;
    if (!page.listening) return;
    window.removeEventListener('keydown', page.onKeyDown);
    window.removeEventListener('resize', page.fitCanvas);
    if (page.canvas) {
      page.canvas.removeEventListener('click', page.onClick);
      page.canvas.removeEventListener('dblclick', page.onDoubleClick);
    }
    if (page.resizeObserver) page.resizeObserver.disconnect();
    page.resizeObserver = null;
    page.listening = false;
    page.keys = [];
    page.wake = null;
  },

  // A new picture: 640 x 200 bytes, each 0 or 1, and the 80 x 25 characters of its text grid;
  // only the pixels x0 to x1, y0 to y1 differ from the last one (none when x1 < x0).
  clx_page_present__deps: ['$ClxPage'],
  clx_page_present: function(pixels, text, x0, y0, x1, y1) {
    if (!ClxPage.context) return;
    ClxPage.show(HEAPU8.subarray(pixels, pixels + 640 * 200), HEAPU8.subarray(text, text + 80 * 25), [x0, y0, x1, y1]);
  },

  // The oldest key waiting, or -1.
  clx_page_next_key__deps: ['$ClxPage'],
  clx_page_next_key: function() {
    var keys = ClxPage.keys;
    return keys.length > 0 ? keys.shift() : -1;
  },

  // The local time of day into fields[0..3] (hour, minute, second, nanosecond); returns the
  // instant of the reading in milliseconds since the epoch.
  clx_page_now__deps: ['$ClxPage'],
  clx_page_now: function(fields) {
    var wall = ClxPage.wallNow();
    var whole = Math.floor(wall);
    var d = new Date(whole);
    var nanosecond = Math.min(999999999, Math.floor((wall - Math.floor(wall / 1000) * 1000) * 1e6));
    var i = fields >> 2;
    HEAP32[i] = d.getHours();
    HEAP32[i + 1] = d.getMinutes();
    HEAP32[i + 2] = d.getSeconds();
    HEAP32[i + 3] = nanosecond;
    ClxPage.lastRead = [HEAP32[i], HEAP32[i + 1], HEAP32[i + 2], Math.floor(nanosecond / 1e6)];
    return wall;
  },

  // Until the wall clock reaches deadline (milliseconds since the epoch), or a key arrives
  // when wakeOnKey. The program caps the deadline (WaitCap, frame/timing.h), so that a change
  // of the system clock is seen within a second.
  clx_page_wait__deps: ['$ClxPage'],
  clx_page_wait: function(deadline, wakeOnKey) {
    var page = ClxPage;
    page.sleep(deadline - page.wallNow(), wakeOnKey !== 0);
  },

  // For a fixed real duration; keys do not end it (they wait in the page's queue).
  clx_page_pause__deps: ['$ClxPage'],
  clx_page_pause: function(ms) {
    ClxPage.sleep(ms, false);
  },

  // Until the display's next frame, at most 60 frames a second; a hidden page goes on with
  // a slow timer instead of stopping.
  clx_page_frame__deps: ['$ClxPage'],
  clx_page_frame: function() {
    var page = ClxPage;
    Asyncify.handleSleep(function(wakeUp) {
      var last = page.lastFrame || 0;
      var timer = 0;
      var finished = false;
      var finish = function() {
        if (finished) return;
        finished = true;
        clearTimeout(timer);
        page.lastFrame = performance.now();
        wakeUp();
      };
      var onFrame = function(now) {
        if (finished) return;
        // A display faster than 60 Hz shows every second or third of its frames.
        if (now - last < page.FramePeriod - 2) requestAnimationFrame(onFrame);
        else finish();
      };
      timer = setTimeout(finish, page.HiddenFramePeriod);
      requestAnimationFrame(onFrame);
    });
  },

  clx_page_set_state__deps: ['$ClxPage'],
  clx_page_set_state: function(state, message) {
    var text = message ? UTF8ToString(message) : '';
    ClxPage.setState(UTF8ToString(state), text);
    var box = document.getElementById('message');
    if (box) {
      box.textContent = text;
      box.hidden = text === '';
    }
  },

  // The query's value of the names given (separated by '|', one parameter under any of its
  // names), into out (size bytes, UTF-8, zero-terminated, a NUL in the value kept as a zero
  // byte); returns its length in bytes, or -1 when absent. *count is how many times the
  // parameter is given, under all of its names.
  clx_page_query__deps: ['$ClxPage'],
  clx_page_query: function(names, out, size, count) {
    var params = new URLSearchParams(location.search);
    var list = UTF8ToString(names).split('|');
    var values = [];
    for (var i = 0; i < list.length; i++) values = values.concat(params.getAll(list[i]));
    HEAP32[count >> 2] = values.length;
    if (values.length === 0) return -1;
    return stringToUTF8(values[0], out, size);
  },

  // What the program shows now: "title", "clock", "prompt" or "ended". The screen is kept
  // awake while the clock shows.
  clx_page_phase__deps: ['$ClxPage'],
  clx_page_phase: function(phase) {
    ClxPage.keepAwake(UTF8ToString(phase) === 'clock');
  },

  // The page's icon: size x size pixels of 0xAARRGGBB words, straight alpha, as a PNG in a
  // data: address, so that the page needs nothing beside it.
  clx_page_set_icon__deps: ['$ClxPage'],
  clx_page_set_icon: function(argb, size) {
    if (typeof document == 'undefined') return;
    var canvas = document.createElement('canvas');
    canvas.width = size;
    canvas.height = size;
    var context = canvas.getContext('2d');
    var link = document.querySelector('link[rel="icon"]');
    if (!context || !link) return;
    var image = context.createImageData(size, size);
    var words = HEAPU32.subarray(argb >> 2, (argb >> 2) + size * size);
    for (var i = 0; i < size * size; i++) {
      var w = words[i];
      image.data[i * 4] = (w >>> 16) & 255;
      image.data[i * 4 + 1] = (w >>> 8) & 255;
      image.data[i * 4 + 2] = w & 255;
      image.data[i * 4 + 3] = w >>> 24;
    }
    context.putImageData(image, 0, 0);
    link.href = canvas.toDataURL('image/png');
  },
});
