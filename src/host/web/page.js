'use strict';

// The page around the compiled presentation: the stage it draws on, the
// keys typed there, its sound through Web Audio, the files dropped on it,
// and the notices before and after a run. The presentation itself, its
// options and its key mapping are the module's.
(() => {
  const kFiles = { gif: 'vok^49.gif', wav: 'brox.wav' };
  const kRunDirectory = '/run';
  const kTraceDevice = 'morvo-trace';

  const stage = document.getElementById('stage');
  const screen = document.getElementById('screen');
  const notice = document.getElementById('notice');
  const noticeText = document.getElementById('notice-text');
  const noticeDetail = document.getElementById('notice-detail');
  const again = document.getElementById('again');
  const fullscreenButton = document.getElementById('fullscreen');

  const query = [...new URLSearchParams(location.search)];
  const free = query.some(([name]) => name === 'free');

  // What the page's own scripts (and its tests) can read: the trace's JSON
  // lines, the messages of the last run, its exit code, and the state:
  // loading, ready, refused, running, ended. `audioTap`, when set, is called
  // with every piece of sound as it is scheduled.
  const morvo = {
    state: 'loading',
    trace: [],
    messages: [],
    exitCode: null,
    audioTap: null,
  };
  window.morvo = morvo;

  let module = null;
  const shipped = {};
  const dropped = {};
  let keys = [];
  let needsDrawing = false;
  let traceLine = '';

  const context = screen.getContext('2d', { alpha: false });
  const picture = document.createElement('canvas');
  const pictureContext = picture.getContext('2d');

  let audio = null;
  let soundEnd = 0;
  let stretchStart = 0;
  let stretchFrames = 0;
  let stretchRate = 0;

  function say(text, detail = '') {
    noticeText.textContent = text;
    noticeDetail.textContent = detail;
    notice.hidden = false;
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
    query,
    stageWidth() {
      return stageSize[0];
    },
    stageHeight() {
      return stageSize[1];
    },
    takeNeedsDrawing() {
      const needed = needsDrawing;
      needsDrawing = false;
      return needed;
    },
    // The screen canvas holds the picture blown up by whole pixels; the
    // browser filters it linearly into the box, where it is not already
    // the box's size. The stage around it is black.
    draw(rgba, width, height, prescaleWidth, prescaleHeight, x, y, boxWidth, boxHeight) {
      if (picture.width !== width || picture.height !== height) {
        picture.width = width;
        picture.height = height;
      }
      pictureContext.putImageData(
        new ImageData(new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, rgba.length), width, height), 0, 0);
      if (screen.width !== prescaleWidth || screen.height !== prescaleHeight) {
        screen.width = prescaleWidth;
        screen.height = prescaleHeight;
      }
      context.imageSmoothingEnabled = false;
      context.drawImage(picture, 0, 0, prescaleWidth, prescaleHeight);
      placeScreen(x, y, boxWidth, boxHeight);
    },
    takeKey() {
      return keys.length > 0 ? keys.shift() : -1;
    },
    soundAheadSeconds() {
      return audio ? Math.max(0, soundEnd - audio.currentTime) : 0;
    },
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
      source.connect(audio.destination);
      source.start(when);
      // A silent context still works all the time: it rests between sounds.
      if (audio.state === 'suspended') audio.resume();
      source.onended = () => {
        if (soundEnd <= audio.currentTime) audio.suspend();
      };
      stretchFrames += frames;
      soundEnd = stretchStart + stretchFrames / rate;
      if (morvo.audioTap) morvo.audioTap({ bytes, rate, channels, when, stretchStart });
    },
    showMessage(line) {
      morvo.messages.push(line);
    },
  };

  function collectTrace(code) {
    if (code === 10) {
      morvo.trace.push(traceLine);
      traceLine = '';
    } else {
      traceLine += String.fromCharCode(code);
    }
  }

  function keystroke(event) {
    const stack = module.stackSave();
    const length = module.lengthBytesUTF8(event.key) + 1;
    const key = module.stackAlloc(length);
    module.stringToUTF8(event.key, key, length);
    const code = module._morvo_page_keystroke(
      key, event.ctrlKey, event.altKey, event.shiftKey, event.metaKey);
    module.stackRestore(stack);
    return code;
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (stage.requestFullscreen) {
      stage.requestFullscreen().catch(() => {});
    }
  }

  function prepareFiles() {
    const fs = module.FS;
    if (!fs.analyzePath(kRunDirectory).exists) fs.mkdir(kRunDirectory);
    for (const name of fs.readdir(kRunDirectory)) {
      if (name !== '.' && name !== '..') fs.unlink(`${kRunDirectory}/${name}`);
    }
    for (const name of Object.values(kFiles)) {
      const file = dropped[name] ? dropped[name].bytes : shipped[name];
      if (file) fs.writeFile(`${kRunDirectory}/${name}`, file);
    }
  }

  async function run() {
    morvo.state = 'running';
    morvo.trace = [];
    morvo.messages = [];
    morvo.exitCode = null;
    traceLine = '';
    keys = [];
    notice.hidden = true;
    again.hidden = true;
    if (!free) {
      // Browsers let a page sound only after a person's gesture: this one.
      // The context rests until the card plays.
      audio = audio || new AudioContext();
      audio.suspend();
    }
    prepareFiles();
    needsDrawing = true;
    const code = await module.ccall('morvo_page_run', 'number', [], [], { async: true });
    for (const name of Object.keys(dropped)) delete dropped[name];
    morvo.exitCode = code;
    morvo.state = 'ended';
    clearScreen();
    say('The presentation has ended.', morvo.messages.join('\n'));
    again.hidden = false;
  }

  function start(event) {
    if (morvo.state !== 'ready') return;
    event.preventDefault();
    run();
  }

  function onKeyDown(event) {
    if (event.key === 'Enter' && event.altKey && !event.ctrlKey && !event.metaKey) {
      event.preventDefault();
      if (!event.repeat) toggleFullscreen();
      return;
    }
    if (morvo.state === 'ready') {
      const shortcut = event.ctrlKey || event.altKey || event.metaKey;
      const modifier = ['Shift', 'Control', 'Alt', 'Meta', 'AltGraph'].includes(event.key);
      if (!shortcut && !modifier && !event.repeat) start(event);
      return;
    }
    if (morvo.state !== 'running' || free) return;
    const code = keystroke(event);
    if (code < 0) return;
    event.preventDefault();
    keys.push(code);
  }

  function onDrop(event) {
    event.preventDefault();
    if (morvo.state !== 'ready' && morvo.state !== 'ended') return;
    const refused = [];
    const reads = [...event.dataTransfer.files].map(async (file) => {
      const kind = file.name.toLowerCase().split('.').pop();
      const name = kFiles[kind];
      if (!name) {
        refused.push(file.name);
        return;
      }
      dropped[name] = { name: file.name, bytes: new Uint8Array(await file.arrayBuffer()) };
    });
    Promise.all(reads).then(() => {
      const detail = droppedDetail() + (refused.length ? `\nnot a .gif or .wav: ${refused.join(', ')}` : '');
      if (morvo.state === 'ready') say('click or press a key to start', detail);
      else noticeDetail.textContent = detail;
    });
  }

  async function load() {
    try {
      await Promise.all(Object.values(kFiles).map(async (name) => {
        const response = await fetch(encodeURIComponent(name));
        if (!response.ok) throw new Error(`${name}: ${response.status} ${response.statusText}`);
        shipped[name] = new Uint8Array(await response.arrayBuffer());
      }));
      module = await createMorvo({ page });
    } catch (error) {
      morvo.state = 'refused';
      say('The page could not load.', String(error));
      return;
    }
    module.FS.createDevice('/dev', kTraceDevice, null, collectTrace);
    const refusal = module.ccall('morvo_page_check', 'string', [], []);
    if (refusal) {
      morvo.state = 'refused';
      morvo.messages = [refusal];
      say('The page cannot run with this address.', refusal);
      return;
    }
    morvo.state = 'ready';
    say('click or press a key to start');
  }

  stage.addEventListener('click', start);
  stage.addEventListener('dragover', (event) => event.preventDefault());
  stage.addEventListener('drop', onDrop);
  again.addEventListener('click', (event) => {
    event.stopPropagation();
    if (morvo.state === 'ended') run();
  });
  fullscreenButton.addEventListener('click', toggleFullscreen);
  document.addEventListener('keydown', onKeyDown);
  new ResizeObserver(measureStage).observe(stage);
  load();
})();
