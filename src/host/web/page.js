'use strict';

// The page around the compiled presentation: the loop that turns its run,
// the stage it draws on, the keys typed there, its sound through Web Audio,
// the controls under the stage (pause, mute, the time line, full screen),
// the files dropped on it, and the notices before and after a run. The
// presentation itself, its options and its key mapping are the module's.
(() => {
  const kFiles = { gif: 'vok^49.gif', wav: 'brox.wav' };
  // Other pictures and sounds a browser decodes, which the page offers to
  // convert into the file the presentation takes.
  const kConvertible = {
    png: kFiles.gif, jpg: kFiles.gif, jpeg: kFiles.gif, webp: kFiles.gif, bmp: kFiles.gif, avif: kFiles.gif,
    mp3: kFiles.wav, ogg: kFiles.wav, oga: kFiles.wav, opus: kFiles.wav, flac: kFiles.wav, m4a: kFiles.wav,
  };
  // A run that no key ends lasts about this long: the time line's length
  // until the run goes further.
  const kUsualLength_s = 32;
  // A turn of a paced run catches up at most this much work at once, so
  // that the tab stays responsive; a hidden tab's slow timers are made up
  // afterwards up to kMaxLag_s, every emulated event in its turn.
  const kTurnBudget_ms = 20;
  const kCatchUpSlice_s = 0.25;
  const kMaxLag_s = 120;
  const kHiddenTurn_ms = 100;
  // A free run takes this much emulated time per call, and shows its
  // picture once a turn.
  const kFreeSlice_s = 0.5;
  const kFreeTurn_ms = 30;
  const kSeekStep_s = 1;
  // A running run's time line moves this often while its picture changes:
  // a frame the browser makes for a picture takes the time line's change
  // along at little cost. While the picture stands still, a change of the
  // time line would be a frame of its own: it moves only this often.
  const kTimeLineEvery_ms = 250;
  const kStillTimeLineEvery_ms = 1000;
  // A quiet stretch shorter than this is run through frame by frame.
  const kLeastRest_ms = 30;
  const kSeekPage_s = 5;

  const $ = (id) => document.getElementById(id);
  const player = $('player');
  const stage = $('stage');
  const screen = $('screen');
  const notice = $('notice');
  const noticeText = $('notice-text');
  const noticeDetail = $('notice-detail');
  const endActions = $('end-actions');
  const again = $('again');
  const saveRun = $('save-run');
  const pauseButton = $('pause');
  const muteButton = $('mute');
  const scrubber = $('scrubber');
  const stagesBar = $('stages');
  const playhead = $('playhead');
  const timeText = $('time');
  const fullscreenButton = $('fullscreen');
  const convertPanel = $('convert');
  const chooseFiles = $('choose-files');
  const chooseButton = $('choose');
  const chooseLine = $('choose-line');
  const inspectButton = $('inspect');
  const panelBox = $('panel');

  const query = [...new URLSearchParams(location.search)];
  // The panel's own parameters, which the module's options know nothing of.
  const kPanelParameters = ['inspect', 'trace-file'];
  const traceAddress = (query.find(([name]) => name === 'trace-file') || [])[1];
  const free = query.some(([name]) => name === 'free');
  const traced = query.some(([name]) => name === 'trace');
  const replayAddress = (query.find(([name]) => name === 'replay-file') || [])[1];
  const touch = matchMedia('(pointer: coarse)').matches || navigator.maxTouchPoints > 0;
  const startLine = touch ? 'tap to start' : 'click or press a key to start';

  let module = null;
  const shipped = {};
  const dropped = {};
  let queryReplay = '';
  let droppedReplay = '';
  let needsDrawing = false;
  let traceLine = '';
  const encoder = new TextEncoder();
  const decoder = new TextDecoder();
  let paused = false;
  let muted = false;
  // The wall clock's moment that stands for an emulated time, taken afresh
  // on starting, resuming and seeking.
  let origin = null;
  let stageMarks = [];
  let furthest_s = 0;
  let pendingSeek = null;
  // The turn that is due; one scheduled earlier in another way is dropped.
  let turnDue = 0;

  // What the page's own scripts (and its tests) can use: the run's phase
  // (loading, ready, refused, running, ended), the trace's JSON lines, the
  // messages of the last run, its exit code, and the controls. `audioTap`,
  // when set, is called with every piece of sound as it is scheduled.
  const morvo = {
    phase: 'loading',
    // performance.now() when the page was ready, when the run started and
    // when it first showed its picture.
    timing: { ready: null, started: null, firstFrame: null },
    trace: [],
    messages: [],
    exitCode: null,
    audioTap: null,
    pause: () => setPaused(true),
    resume: () => setPaused(false),
    step,
    seek: (seconds) => seekTo(Number(seconds)),
    mute: (on) => setMuted(on !== false),
    state,
    // The timeline shown (the run's, or the trace file's that was opened)
    // and the emulated PC's state now, as the panel shows them.
    // Both once the panel's module is fetched, which the first call does.
    timeline: async () => (await watch()).timeline(traceShown ? 1 : 0),
    inspect: async () => (await watch()).look(),
    // Once a trace file is opened: its name, and the line that says why it
    // cannot be shown, or null.
    traceFile: null,
  };
  window.morvo = morvo;

  const context = screen.getContext('2d', { alpha: false });
  const picture = document.createElement('canvas');
  const pictureContext = picture.getContext('2d');

  // Web Audio: made at ready and resting; it runs while there is sound to
  // play and the run is not paused, so that a pause keeps what was
  // scheduled for the moment the run goes on.
  let audio = null;
  let volume = null;
  // The pieces scheduled and not yet over, each with the time it ends.
  const sources = new Map();
  let lastSource = null;
  let soundEnd = 0;
  let stretchStart = 0;
  let stretchFrames = 0;
  let stretchRate = 0;

  function makeAudio() {
    if (free || audio) return;
    audio = new AudioContext();
    volume = audio.createGain();
    volume.gain.value = muted ? 0 : 1;
    volume.connect(audio.destination);
    audio.suspend();
  }

  function settleAudio() {
    if (!audio) return;
    const wanted = !paused && morvo.phase === 'running' && soundEnd > audio.currentTime;
    if (wanted && audio.state === 'suspended') audio.resume();
    if (!wanted && audio.state === 'running') audio.suspend();
  }

  function say(text, detail = '') {
    noticeText.textContent = text;
    noticeDetail.textContent = detail;
    notice.hidden = false;
    chooseLine.hidden = morvo.phase !== 'ready' && morvo.phase !== 'ended';
  }

  function droppedDetail() {
    return Object.entries(dropped)
      .map(([name, file]) => `${name}: ${file.name} (${file.bytes.length} bytes)`)
      .join('\n');
  }

  // The stage's size in device pixels, as last observed; a change means
  // drawing again.
  let stageSize = [0, 0];
  function measureStage(entries) {
    const ratio = window.devicePixelRatio || 1;
    const box = entries[0].contentRect;
    stageSize = [Math.round(box.width * ratio), Math.round(box.height * ratio)];
    needsDrawing = true;
    if (morvo.phase === 'running') scheduleTurn();
  }

  let shownBox = '';
  function placeScreen(x, y, width, height) {
    const ratio = window.devicePixelRatio || 1;
    const box = [x, y, width, height].map((v) => `${v / ratio}px`);
    if (box.join() === shownBox) return;
    shownBox = box.join();
    [screen.style.left, screen.style.top, screen.style.width, screen.style.height] = box;
  }

  function clearScreen() {
    screen.width = 0;
    screen.height = 0;
  }

  // The module's side of the stage.
  const page = {
    query: query.filter(([name]) => !kPanelParameters.includes(name)),
    stageWidth: () => stageSize[0],
    stageHeight: () => stageSize[1],
    takeNeedsDrawing() {
      const needed = needsDrawing;
      needsDrawing = false;
      return needed;
    },
    // The screen canvas holds the picture blown up by whole pixels; the
    // browser filters it linearly into the box, where it is not already
    // the box's size. The stage around it is black. Only the rows that
    // changed are put and blown up, unless a canvas is new and so blank.
    draw(rgba, width, height, firstRow, rows, prescaleWidth, prescaleHeight, x, y, boxWidth, boxHeight) {
      let from = firstRow;
      let count = rows;
      if (picture.width !== width || picture.height !== height) {
        picture.width = width;
        picture.height = height;
        [from, count] = [0, height];
      }
      if (screen.width !== prescaleWidth || screen.height !== prescaleHeight) {
        screen.width = prescaleWidth;
        screen.height = prescaleHeight;
        [from, count] = [0, height];
      }
      pictureContext.putImageData(
        new ImageData(new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, rgba.length), width, height),
        0, 0, 0, from, width, count);
      const scale = prescaleHeight / height;
      context.imageSmoothingEnabled = false;
      context.drawImage(picture, 0, from, width, count, 0, from * scale, prescaleWidth, count * scale);
      placeScreen(x, y, boxWidth, boxHeight);
      drewPicture = true;
      if (morvo.timing.firstFrame === null) morvo.timing.firstFrame = performance.now();
    },
    soundAheadSeconds: () => (audio ? Math.max(0, soundEnd - audio.currentTime) : 0),
    playSound(bytes, rate, channels) {
      if (!audio || bytes.length === 0) return;
      const frames = Math.floor(bytes.length / channels);
      // After the sound ran dry, or at a new rate, a new stretch starts;
      // within one, every piece starts where the one before it ended.
      if (soundEnd <= audio.currentTime || rate !== stretchRate) {
        stretchStart = Math.max(soundEnd, audio.currentTime);
        stretchFrames = 0;
        stretchRate = rate;
      }
      const when = stretchStart + stretchFrames / rate;
      const buffer = audio.createBuffer(channels, frames, rate);
      for (let c = 0; c < channels; ++c) {
        const samples = buffer.getChannelData(c);
        for (let i = 0; i < frames; ++i) samples[i] = (bytes[i * channels + c] - 128) / 128;
      }
      const source = audio.createBufferSource();
      source.buffer = buffer;
      source.connect(volume);
      source.start(when);
      stretchFrames += frames;
      soundEnd = stretchStart + stretchFrames / rate;
      for (const [played, end] of sources) {
        if (end <= audio.currentTime) sources.delete(played);
      }
      sources.set(source, soundEnd);
      // Only the last piece's end can leave the context with nothing to
      // play: one wake-up when the sound runs dry, none for each piece.
      if (lastSource) lastSource.onended = null;
      lastSource = source;
      source.onended = () => {
        lastSource = null;
        settleAudio();
      };
      settleAudio();
      if (morvo.audioTap) morvo.audioTap({ bytes, rate, channels, when, stretchStart });
    },
    forgetSound() {
      if (!audio) return;
      for (const source of sources.keys()) {
        source.onended = null;
        source.stop();
      }
      sources.clear();
      lastSource = null;
      soundEnd = audio.currentTime;
      stretchRate = 0;
      settleAudio();
    },
    showMessage(line) {
      morvo.messages.push(line);
    },
    // The trace as the module writes it, and its beginning again when the
    // run is taken back to power-on.
    traceBytes(bytes) {
      const lines = (traceLine + decoder.decode(bytes)).split('\n');
      traceLine = lines.pop();
      for (const line of lines) morvo.trace.push(line);
    },
    rewindTrace() {
      morvo.trace = [];
      traceLine = '';
    },
  };

  // Calls the module's `name` with `values`; a string goes in as a copy in
  // the module's memory, and comes back from the module's own.
  function call(name, returns, types = [], values = []) {
    return callIn(module, name, returns, types, values);
  }

  function callIn(target, name, returns, types = [], values = []) {
    const copies = [];
    const args = values.map((value, i) => {
      if (types[i] !== 'string') return value;
      const bytes = encoder.encode(`${value}\0`);
      const at = target._malloc(bytes.length);
      target.HEAPU8.set(bytes, at);
      copies.push(at);
      return at;
    });
    const result = target[`_${name}`](...args);
    for (const at of copies) target._free(at);
    if (returns !== 'string') return result;
    return decoder.decode(target.HEAPU8.subarray(result, target.HEAPU8.indexOf(0, result)));
  }

  // The panel's module, with the page's trace and the checks of dropped
  // files (inspect.js, inspect.wasm): fetched on the panel's first opening,
  // a trace asked for or opened, or a file dropped or chosen, so that a
  // plain run loads none of it.
  let inspectLoad = null;
  function inspectModule() {
    inspectLoad = inspectLoad || new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = 'inspect.js';
      script.onload = () => createMorvoInspect({ page }).then(resolve, reject);
      script.onerror = () => reject(new Error('inspect.js did not load'));
      document.head.append(script);
    }).catch((error) => {
      inspectLoad = null;
      throw error;
    });
    return inspectLoad;
  }

  // `bytes` as a copy in the panel's module, for the time `use` takes.
  function withCopy(inspect, bytes, use) {
    const at = inspect._malloc(Math.max(1, bytes.length));
    inspect.HEAPU8.set(bytes, at);
    try {
      return use(at, bytes.length);
    } finally {
      inspect._free(at);
    }
  }

  // The module's bytes at `at`, `size` of them.
  const moduleBytes = (at, size) => module.HEAPU8.subarray(at, at + size);

  // The run as the panel's module sees it: the module begins to watch the
  // run with the first call, and its records go over before each look.
  let watched = null;
  let moduleLoaded = null;
  const moduleHere = new Promise((resolve) => { moduleLoaded = resolve; });
  async function watch() {
    const inspect = await inspectModule();
    await moduleHere;
    if (watched) return watched;
    if (traced && !inspect._inspect_trace()) throw new Error('trace: cannot write the page\'s trace');
    module._morvo_page_watch();
    const json = (text) => JSON.parse(text);
    watched = {
      feed() {
        const size = module._morvo_page_records_size();
        if (size === 0) return;
        withCopy(inspect, moduleBytes(module._morvo_page_records(), size), (at, n) => inspect._inspect_feed(at, n));
        module._morvo_page_records_taken();
      },
      look() {
        watched.feed();
        const devices = module._morvo_page_devices();
        if (!devices) return null;
        const bytes = moduleBytes(devices, module._morvo_page_devices_size());
        return json(withCopy(inspect, bytes, (at, n) => callIn(inspect, 'inspect_look', 'string', [], [at, n])));
      },
      timeline(file) {
        if (!file && !module._morvo_page_watched()) return null;
        watched.feed();
        return json(callIn(inspect, 'inspect_timeline', 'string', [], [file]));
      },
      // The panel's lists from the counts it holds.
      detail(file, ...counts) {
        if (!file && !module._morvo_page_watched()) return null;
        watched.feed();
        const keys = moduleBytes(module._morvo_page_keys(), module._morvo_page_keys_size());
        return json(withCopy(inspect, keys, (at, n) =>
          callIn(inspect, 'inspect_timeline_detail', 'string', [], [file, ...counts, at, n])));
      },
      openTrace: (bytes) => withCopy(inspect, bytes, (at, n) => callIn(inspect, 'inspect_open_trace', 'string', [], [at, n])),
    };
    return watched;
  }

  // The panel (inspector.js), fetched on its first opening.
  let traceShown = false;
  let panelLoad = null;
  function panel() {
    panelLoad = panelLoad || new Promise((resolve, reject) => {
      const watching = watch();
      const script = document.createElement('script');
      script.src = 'inspector.js';
      script.onload = () => watching.then((shown) => resolve(window.morvoInspector({
        box: panelBox,
        module: () => module,
        detail: shown.detail,
        look: shown.look,
        openTrace: shown.openTrace,
        time: emulatedTime,
        phase: () => morvo.phase,
        seek: seekSoon,
        showTrace(shown) { traceShown = shown; },
        tell(line) { if (morvo.phase !== 'running') noticeDetail.textContent = line; },
      })), reject);
      script.onerror = () => reject(new Error('inspector.js did not load'));
      document.head.append(script);
    });
    return panelLoad;
  }

  async function showPanel(open) {
    panelBox.hidden = !open;
    inspectButton.setAttribute('aria-pressed', String(open));
    if (open) {
      await panel().then((shown) => shown.opened(), (error) => {
        morvo.messages.push(`morvo: ${error.message}`);
        noticeDetail.textContent = `morvo: ${error.message}`;
      });
    }
  }

  // A trace written by --trace, shown in the panel and never run.
  async function openTrace(name, bytes, failure = null) {
    morvo.traceFile = null;
    await showPanel(true);
    const shown = await panel().catch(() => null);
    morvo.traceFile = { name, error: shown ? shown.openTrace(name, bytes, failure) : 'morvo: inspector.js did not load' };
  }

  function keystroke(event) {
    return call('morvo_page_keystroke', 'number', ['string', 'number', 'number', 'number', 'number'],
      [event.key, event.ctrlKey, event.altKey, event.shiftKey, event.metaKey]);
  }

  function emulatedTime() {
    return module ? module._morvo_page_time() : 0;
  }

  function state() {
    const running = morvo.phase === 'running' || morvo.phase === 'ended';
    return {
      time: running ? emulatedTime() : 0,
      paused,
      muted,
      stage: running ? call('morvo_page_stage', 'string') : 'text',
      ended: morvo.phase === 'ended',
    };
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (player.requestFullscreen) {
      player.requestFullscreen().catch(() => {});
    }
  }

  function putFile(name, bytes) {
    const at = module._malloc(Math.max(1, bytes.length));
    module.HEAPU8.set(bytes, at);
    call('morvo_page_put_file', null, ['string', 'number', 'number'], [name, at, bytes.length]);
    module._free(at);
  }

  function takeOrigin() {
    origin = { wall: performance.now(), emulated: emulatedTime() };
  }

  // The stages reached so far, each from the emulated time the time line
  // first saw it at (it looks as often as it moves).
  function noteStage() {
    const now = emulatedTime();
    const name = call('morvo_page_stage', 'string');
    if (stageMarks.length === 0 || stageMarks[stageMarks.length - 1].stage !== name) {
      stageMarks.push({ stage: name, from: now });
    }
    furthest_s = Math.max(furthest_s, now);
  }

  // The time line changes the page only where it shows something new: a
  // stage when it is reached or grows by a whole per cent, the play head
  // when it moves a pixel, the time when its tenth of a second does. Each
  // change costs the browser a style and paint of the controls in its next
  // frame (the time's text a layout too, and the check of the mouse's
  // hover that follows every layout), and a frame of its own unless a
  // picture makes one anyway, so a turn of a running run shows it only
  // every kTimeLineEvery_ms after a picture, or kStillTimeLineEvery_ms.
  // The scrubber's width is the one its observer last saw: reading it from
  // the page would lay it out.
  let shownHead = -1;
  let shownText = '';
  let shownAt = -Infinity;
  let scrubberWidth = 0;
  let drewPicture = false;
  function showTimeLine(always = true) {
    const shownNow = performance.now();
    const every = drewPicture ? kTimeLineEvery_ms : kStillTimeLineEvery_ms;
    if (!always && shownNow - shownAt < every) return;
    shownAt = shownNow;
    noteStage();
    const now = emulatedTime();
    const ended = morvo.phase === 'ended';
    const length = ended && now >= furthest_s ? Math.max(now, 1) : Math.max(kUsualLength_s, furthest_s);
    stageMarks.forEach((mark, i) => {
      const to = i + 1 < stageMarks.length ? stageMarks[i + 1].from : furthest_s;
      const span = stagesBar.children[i] || stagesBar.appendChild(document.createElement('span'));
      if (span.title !== mark.stage) {
        span.className = `stage-${mark.stage}`;
        span.title = mark.stage;
      }
      // Each span is the bar's width, moved and narrowed: a new place is
      // drawn again without laying the page out.
      const left = (100 * mark.from / length).toFixed(0);
      const width = (Math.max(0, to - mark.from) / length).toFixed(2);
      const transform = `translateX(${left}%) scaleX(${width})`;
      if (span.style.transform !== transform) span.style.transform = transform;
    });
    while (stagesBar.children.length > stageMarks.length) stagesBar.lastChild.remove();
    const head = Math.round(Math.min(1, now / length) * scrubberWidth);
    if (head !== shownHead) {
      shownHead = head;
      playhead.style.transform = `translateX(${head}px)`;
    }
    const name = stageMarks.length ? stageMarks[stageMarks.length - 1].stage : 'text';
    const text = `${now.toFixed(1)} s`;
    const described = `${text}, ${ended ? 'ended' : name}`;
    if (described !== shownText) {
      shownText = described;
      timeText.textContent = text;
      scrubber.setAttribute('aria-valuemax', length.toFixed(1));
      scrubber.setAttribute('aria-valuenow', now.toFixed(1));
      scrubber.setAttribute('aria-valuetext', described);
    }
  }

  // `always`: the time line is shown now, not only when due.
  function afterRun(always = true) {
    if (watched) watched.feed();
    drewPicture = false;
    module._morvo_page_show();
    if (module._morvo_page_ended()) {
      finish();
      return;
    }
    showTimeLine(always);
  }

  // The emulated time the paced run is due at, at the wall clock's `now`.
  function pacedTarget(now = performance.now()) {
    return origin.emulated + (now - origin.wall) / 1000;
  }

  // One turn of the run: emulated time up to the wall clock's (paced) or
  // as far as the turn allows (free), then the picture.
  function turn() {
    turnDue = 0;
    if (morvo.phase !== 'running') return;
    if (pendingSeek !== null) {
      const target = pendingSeek;
      pendingSeek = null;
      seekTo(target);
      if (morvo.phase !== 'running') return;
    }
    const started = performance.now();
    let caughtUp = true;
    if (!paused) {
      if (free) {
        do {
          module._morvo_page_advance(emulatedTime() + kFreeSlice_s);
        } while (!module._morvo_page_ended() && performance.now() - started < kFreeTurn_ms);
      } else {
        let target = pacedTarget(started);
        if (target - emulatedTime() > kMaxLag_s) {
          takeOrigin();
          target = origin.emulated;
        }
        do {
          module._morvo_page_advance(Math.min(target, emulatedTime() + kCatchUpSlice_s));
        } while (!module._morvo_page_ended() && emulatedTime() < target &&
                 performance.now() - started < kTurnBudget_ms);
        caughtUp = emulatedTime() >= target;
      }
    }
    afterRun(paused);
    // A run behind the wall clock catches up frame by frame before it rests.
    if (morvo.phase === 'running' && !paused) scheduleTurn(caughtUp);
  }

  // The wall clock's milliseconds from now until the run reaches the time
  // up to which it shows and plays nothing new, unless a key is typed: so
  // long the page rests, no frame asked for, and the turn after it runs up
  // to the wall clock. At most kStillTimeLineEvery_ms, so that the time
  // line goes on.
  function restFor() {
    const until = module._morvo_page_rest_until();
    if (!(until > 0)) return 0;
    const wall = origin.wall + 1000 * (until - origin.emulated);
    return Math.min(kStillTimeLineEvery_ms, wall - performance.now());
  }

  let turns = 0;
  // The turn due rests over a quiet stretch: anything that changes the run
  // (a key, a seek, the stage's size) takes a turn at once instead.
  let resting = false;
  function scheduleTurn(mayRest = false) {
    if (turnDue && !resting) return;
    const due = ++turns;
    turnDue = due;
    resting = false;
    const take = () => {
      if (turnDue === due) turn();
    };
    // A hidden tab draws no frames: its turns come from a timer.
    if (free) {
      setTimeout(take, 0);
    } else if (document.hidden) {
      setTimeout(take, kHiddenTurn_ms);
    } else {
      const rest = mayRest ? restFor() : 0;
      if (rest >= kLeastRest_ms) {
        resting = true;
        setTimeout(take, rest);
      } else {
        requestAnimationFrame(take);
      }
    }
  }

  function showControls() {
    pauseButton.textContent = paused ? 'resume' : 'pause';
    pauseButton.setAttribute('aria-pressed', String(paused));
    muteButton.textContent = muted ? 'unmute' : 'mute';
    muteButton.setAttribute('aria-pressed', String(muted));
  }

  function setPaused(pause) {
    if (morvo.phase !== 'running' || paused === pause) return;
    paused = pause;
    module._morvo_page_pause(pause ? 1 : 0);
    // The wall clock is taken afresh on resuming: the time spent paused is
    // not made up.
    if (!pause) {
      takeOrigin();
      scheduleTurn();
    }
    settleAudio();
    showControls();
    // Paused, the time line shows where the run stands, not where it was
    // last shown.
    if (pause) showTimeLine();
  }

  function setMuted(mute) {
    muted = mute;
    if (volume) volume.gain.value = muted ? 0 : 1;
    showControls();
  }

  // One display refresh further; the run stays paused there.
  function step() {
    if (morvo.phase !== 'running') return;
    setPaused(true);
    module._morvo_page_step();
    afterRun();
  }

  // The run as it stands at emulated second `seconds`: forward it goes on
  // to there, back it is run again from power-on, free.
  function seekTo(seconds) {
    if (!(morvo.phase === 'running' || morvo.phase === 'ended') || !Number.isFinite(seconds)) return false;
    const target = Math.max(0, seconds);
    module._morvo_page_seek(target);
    const refusal = call('morvo_page_refusal', 'string');
    if (refusal) {
      morvo.messages.push(`morvo: cannot seek: ${refusal}`);
      return false;
    }
    if (morvo.phase === 'ended') resumeAfterEnd();
    stageMarks = stageMarks.filter((mark) => mark.from <= target);
    furthest_s = Math.max(furthest_s, emulatedTime());
    needsDrawing = true;
    takeOrigin();
    afterRun();
    if (morvo.phase === 'running' && !paused) scheduleTurn();
    return true;
  }

  function resumeAfterEnd() {
    morvo.phase = 'running';
    morvo.exitCode = null;
    notice.hidden = true;
    endActions.hidden = true;
    settleAudio();
  }

  function prepareFiles() {
    for (const name of Object.values(kFiles)) {
      putFile(name, dropped[name] ? dropped[name].bytes : shipped[name]);
    }
    const replay = droppedReplay || queryReplay;
    const source = droppedReplay ? 'dropped run file' : `replay-file ${replayAddress}`;
    call('morvo_page_set_replay', 'string', ['string', 'string'], [replay, source]);
  }

  function run() {
    morvo.timing.started = performance.now();
    morvo.timing.firstFrame = null;
    morvo.phase = 'running';
    morvo.trace = [];
    morvo.messages = [];
    morvo.exitCode = null;
    traceLine = '';
    paused = false;
    stageMarks = [];
    furthest_s = 0;
    pendingSeek = null;
    notice.hidden = true;
    endActions.hidden = true;
    for (const link of convertPanel.querySelectorAll('a')) URL.revokeObjectURL(link.href);
    convertPanel.replaceChildren();
    makeAudio();
    prepareFiles();
    for (const name of Object.keys(dropped)) delete dropped[name];
    droppedReplay = '';
    needsDrawing = true;
    showControls();
    module._morvo_page_start();
    const refused = module._morvo_page_refused_code();
    if (refused >= 0) {
      end(refused);
      return;
    }
    takeOrigin();
    afterRun();
    if (morvo.phase === 'running') scheduleTurn();
  }

  function finish() {
    end(call('morvo_page_finish', 'number'));
  }

  function end(code) {
    morvo.exitCode = code;
    morvo.phase = 'ended';
    settleAudio();
    showTimeLine();
    clearScreen();
    say('The presentation has ended.', morvo.messages.join('\n'));
    if (saveRun.href) URL.revokeObjectURL(saveRun.href);
    const runFile = code === 64 ? '' : call('morvo_page_run_file', 'string');
    saveRun.hidden = !runFile;
    if (runFile) saveRun.href = URL.createObjectURL(new Blob([runFile], { type: 'application/json' }));
    endActions.hidden = false;
  }

  function start(event) {
    if (morvo.phase !== 'ready') return;
    event.preventDefault();
    stage.focus();
    run();
  }

  // A tap or click on the stage while the credits stand is the key that
  // ends the run, as Enter would be on a keyboard.
  function onStageClick(event) {
    if (morvo.phase === 'ready') {
      start(event);
      return;
    }
    if (morvo.phase !== 'running' || free) return;
    if (call('morvo_page_stage', 'string') === 'credits') {
      module._morvo_page_type(13 | (0x1C << 8));
    }
  }

  function inStage(target) {
    return target === document.body || target === document.documentElement || stage.contains(target);
  }

  function onKeyDown(event) {
    if (event.key === 'Enter' && event.altKey && !event.ctrlKey && !event.metaKey) {
      event.preventDefault();
      if (!event.repeat) toggleFullscreen();
      return;
    }
    // Tab moves between the stage and its controls, as anywhere else; the
    // notice's own buttons take their keys.
    if (event.key === 'Tab' || convertPanel.contains(event.target) || event.target === chooseButton) return;
    if (!inStage(event.target)) {
      if (event.key === ' ' && !event.ctrlKey && !event.altKey && !event.metaKey) {
        event.preventDefault();
        if (!event.repeat) setPaused(!paused);
      }
      if (event.key === 'i' && !event.ctrlKey && !event.altKey && !event.metaKey && !event.repeat) {
        showPanel(panelBox.hidden);
      }
      return;
    }
    if (morvo.phase === 'ready') {
      const shortcut = event.ctrlKey || event.altKey || event.metaKey;
      const modifier = ['Shift', 'Control', 'Alt', 'Meta', 'AltGraph'].includes(event.key);
      if (!shortcut && !modifier && !event.repeat) start(event);
      return;
    }
    if (morvo.phase !== 'running' || free) return;
    const code = keystroke(event);
    if (code < 0) return;
    event.preventDefault();
    // Over a rest the run stands where its last turn left it: it catches up
    // with the wall clock first, so that the key is typed at the first
    // refresh after it was pressed, as in a run that takes every frame.
    if (resting) module._morvo_page_advance(pacedTarget());
    module._morvo_page_type(code);
    if (!paused) scheduleTurn();
  }

  function scrubberSeconds(event) {
    const box = scrubber.getBoundingClientRect();
    const length = Number(scrubber.getAttribute('aria-valuemax'));
    return Math.min(1, Math.max(0, (event.clientX - box.left) / box.width)) * length;
  }

  function seekSoon(seconds) {
    pendingSeek = seconds;
    if (morvo.phase === 'running' || morvo.phase === 'ended') {
      if (morvo.phase === 'ended') {
        seekTo(seconds);
        pendingSeek = null;
        return;
      }
      if (paused) {
        turn();
      } else {
        scheduleTurn();
      }
    }
  }

  function onScrubberKey(event) {
    const now = emulatedTime();
    const targets = {
      ArrowLeft: now - kSeekStep_s,
      ArrowDown: now - kSeekStep_s,
      ArrowRight: now + kSeekStep_s,
      ArrowUp: now + kSeekStep_s,
      PageDown: now - kSeekPage_s,
      PageUp: now + kSeekPage_s,
      Home: 0,
      End: furthest_s,
    };
    if (!(event.key in targets)) return;
    event.preventDefault();
    seekSoon(targets[event.key]);
  }

  // What the presentation makes of a file for `name`, from the module's
  // checks: whether it takes it, the reason when not, and what it shows or
  // plays otherwise than one would think.
  async function verdictOn(name, bytes) {
    const inspect = await inspectModule();
    const [accepted, reason, ...notes] = withCopy(inspect, bytes, (at, n) =>
      callIn(inspect, 'inspect_check_file', 'string', [], [name === kFiles.gif ? 1 : 0, at, n])).split('\t');
    return { accepted: accepted === '1', reason, notes };
  }

  function showDropped(refused) {
    const lines = [droppedDetail(), droppedReplay ? 'a run file to replay' : '', ...refused];
    const detail = lines.filter((line) => line).join('\n');
    if (morvo.phase === 'ready') say(startLine, detail);
    else noticeDetail.textContent = detail;
  }

  // The offers' script (page_convert.js), fetched with the first file that
  // needs one: a page that converts nothing loads none of it.
  let converter = null;
  function loadConverter() {
    converter = converter || new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = 'page_convert.js';
      script.onload = () => resolve(window.morvoConvert);
      script.onerror = () => {
        converter = null;
        reject(new Error('page_convert.js could not be loaded'));
      };
      document.head.append(script);
    });
    return converter;
  }

  // Dropped or chosen files: each picture or sound is checked at once, and
  // one the presentation would refuse, or show or play otherwise than one
  // would think, is offered a conversion.
  function takeFiles(files) {
    const trace = [...files].find((file) => /\.jsonl$/i.test(file.name));
    if (trace && module) {
      trace.arrayBuffer().then((buffer) => openTrace(trace.name, new Uint8Array(buffer)));
      return;
    }
    if (morvo.phase !== 'ready' && morvo.phase !== 'ended') return;
    const refused = [];
    const reads = [...files].map(async (file) => {
      const kind = file.name.toLowerCase().split('.').pop();
      if (kind === 'json') {
        const text = await file.text();
        const message = call('morvo_page_set_replay', 'string', ['string', 'string'], [text, file.name]);
        if (message) refused.push(message);
        else droppedReplay = text;
        return;
      }
      const type = file.type.split('/')[0];
      const name = kFiles[kind] || kConvertible[kind] ||
        { image: kFiles.gif, audio: kFiles.wav }[type];
      if (!name) {
        refused.push(`not a picture, a sound or a run file (.json): ${file.name}`);
        return;
      }
      const bytes = new Uint8Array(await file.arrayBuffer());
      let verdict;
      try {
        verdict = await verdictOn(name, bytes);
      } catch (error) {
        refused.push(`${file.name}: ${error.message}`);
        return;
      }
      if (kFiles[kind]) dropped[name] = { name: file.name, bytes };
      if (window.morvoConvert) window.morvoConvert.withdraw(convertPanel, name);
      if (verdict.accepted && verdict.notes.length === 0) return;
      let convert;
      try {
        convert = await loadConverter();
      } catch (error) {
        refused.push(`${file.name}: ${verdict.reason || verdict.notes.join('; ')}; ${error.message}`);
        return;
      }
      convert.withdraw(convertPanel, name);
      convert.offer(convertPanel, {
        target: name,
        picture: name === kFiles.gif,
        file: { name: file.name, bytes },
        reason: verdict.accepted ? null : verdict.reason,
        notes: verdict.notes,
        accepted: callIn(await inspectModule(), 'inspect_accepted', 'string', [], [name === kFiles.gif ? 1 : 0]),
        use(converted, line) {
          dropped[name] = { name: line, bytes: converted };
          showDropped(refused);
        },
      });
    });
    Promise.all(reads).then(() => showDropped(refused));
  }

  function onDrop(event) {
    event.preventDefault();
    takeFiles(event.dataTransfer.files);
  }

  async function fetchBytes(name) {
    const response = await fetch(encodeURIComponent(name));
    if (!response.ok) throw new Error(`${name}: ${response.status} ${response.statusText}`);
    return new Uint8Array(await response.arrayBuffer());
  }

  function refuse(text, detail) {
    morvo.phase = 'refused';
    morvo.messages = [detail];
    say(text, detail);
  }

  async function load() {
    // The module and the files load at once.
    const made = createMorvo({ page });
    // A traced run's trace is written by the panel's module.
    const watching = traced ? watch() : null;
    let replayText = null;
    try {
      const replay = replayAddress
        ? fetch(replayAddress).then(async (response) => {
          if (!response.ok) throw new Error(`replay-file ${replayAddress}: ${response.status} ${response.statusText}`);
          replayText = await response.text();
        })
        : null;
      await Promise.all([
        ...Object.values(kFiles).map(async (name) => { shipped[name] = await fetchBytes(name); }),
        replay,
      ]);
      module = await made;
      moduleLoaded();
      await watching;
    } catch (error) {
      refuse('The page could not load.', String(error));
      return;
    }
    const refusal = call('morvo_page_check', 'string');
    if (refusal) {
      refuse('The page cannot run with this address.', refusal);
      return;
    }
    if (replayText !== null) {
      const message = call('morvo_page_set_replay', 'string', ['string', 'string'],
        [replayText, `replay-file ${replayAddress}`]);
      if (message) {
        refuse('The page cannot replay this run file.', message);
        return;
      }
      queryReplay = replayText;
    }
    morvo.phase = 'ready';
    morvo.timing.ready = performance.now();
    say(startLine);
    if (query.some(([name]) => name === 'inspect')) showPanel(true);
    if (traceAddress !== undefined) {
      const source = `trace-file ${traceAddress}`;
      (traceAddress ? fetch(traceAddress) : Promise.reject(new Error('trace-file needs the trace\'s address')))
        .then(async (response) => {
          if (!response.ok) throw new Error(`${source}: ${response.status} ${response.statusText}`);
          return new Uint8Array(await response.arrayBuffer());
        })
        .then((bytes) => openTrace(traceAddress, bytes), (error) => openTrace(traceAddress, null, error.message));
    }
    // The sound's context is made, and the run's first moments run once,
    // while the page waits for its start, not on the start itself.
    setTimeout(makeAudio, 0);
    setTimeout(() => {
      if (morvo.phase !== 'ready') return;
      prepareFiles();
      module._morvo_page_warm_up();
    }, 0);
  }

  stage.addEventListener('click', onStageClick);
  stage.addEventListener('dragover', (event) => event.preventDefault());
  stage.addEventListener('drop', onDrop);
  // The offers' own controls take their clicks; a click elsewhere on the
  // notice starts the run.
  convertPanel.addEventListener('click', (event) => {
    if (event.target.closest('button, a, input, label')) event.stopPropagation();
  });
  chooseButton.addEventListener('click', (event) => {
    event.stopPropagation();
    chooseFiles.click();
  });
  chooseFiles.addEventListener('change', () => {
    takeFiles(chooseFiles.files);
    chooseFiles.value = '';
  });
  again.addEventListener('click', (event) => {
    event.stopPropagation();
    if (morvo.phase === 'ended') {
      stage.focus();
      run();
    }
  });
  saveRun.addEventListener('click', (event) => event.stopPropagation());
  pauseButton.addEventListener('click', () => setPaused(!paused));
  muteButton.addEventListener('click', () => setMuted(!muted));
  fullscreenButton.addEventListener('click', toggleFullscreen);
  inspectButton.addEventListener('click', () => showPanel(panelBox.hidden));
  panelBox.addEventListener('dragover', (event) => event.preventDefault());
  panelBox.addEventListener('drop', onDrop);
  scrubber.addEventListener('keydown', onScrubberKey);
  scrubber.addEventListener('pointerdown', (event) => {
    scrubber.setPointerCapture(event.pointerId);
    seekSoon(scrubberSeconds(event));
  });
  scrubber.addEventListener('pointermove', (event) => {
    if (scrubber.hasPointerCapture(event.pointerId)) seekSoon(scrubberSeconds(event));
  });
  document.addEventListener('keydown', onKeyDown);
  document.addEventListener('visibilitychange', () => {
    turnDue = 0;
    if (morvo.phase === 'running' && !paused) scheduleTurn();
  });
  new ResizeObserver(measureStage).observe(stage);
  new ResizeObserver((entries) => {
    scrubberWidth = entries[0].contentRect.width;
    shownAt = -Infinity;
  }).observe(scrubber);
  showControls();
  load();
})();
