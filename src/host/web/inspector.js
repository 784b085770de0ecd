'use strict';

// The page's panel, fetched on its first opening: the run's timeline on
// emulated time (stages, prints, the sound's blocks and waveform, clock
// ticks, the picture's decoding, the melt's blocks, keys typed and taken)
// with a play head that seeks, and the emulated PC's state at the play head
// from its devices' own views. A trace file opened on the page is shown the
// same way and never run. Everything the run tells comes from the module
// (page_inspect.cpp); the panel only draws it, on canvases, a pixel column
// at a time, so that a whole run's events cost a few thousand rectangles.
window.morvoInspector = (api) => {
  const kUsualLength_s = 32;
  const kTick_s = 65536 / 1193182;
  // How often a running run's new events and state are fetched.
  const kDetailEvery_ms = 500;
  const kStateEvery_ms = 200;
  const kLargestTrace = 4 << 20;
  const kLabelWidth = 64;
  const kRecentBlocks = 8;
  const kLanes = [
    ['stages', 14], ['text', 12], ['sound', 34], ['ticks', 11], ['picture', 11], ['melt', 14], ['keys', 14],
  ];
  const kStageColours = {
    text: '#335', sound: '#353', picture: '#553', hold: '#664', melt: '#733', credits: '#555',
  };

  const style = document.createElement('style');
  style.textContent = `
#panel:not([hidden]){flex:none;height:390px;display:flex;flex-direction:column;gap:4px;
  padding:4px 8px;box-sizing:border-box;background:#080808;border-top:1px solid #333;
  color:#aaa;font:11px/1.2 monospace;overflow:hidden}
#panel-head{display:flex;gap:12px;align-items:center;white-space:nowrap;overflow:hidden}
#panel-status{overflow:hidden;text-overflow:ellipsis}
#panel-status.bad{color:#e77}
#timeline{position:relative;height:${kLanes.reduce((sum, [, h]) => sum + h, 14)}px;flex:none;
  cursor:pointer;touch-action:none}
#timeline canvas{position:absolute;inset:0;width:100%;height:100%}
#timeline-head{position:absolute;left:-1px;top:0;bottom:0;width:2px;background:#ddd;will-change:transform}
#machine{display:flex;gap:12px;min-height:0;flex:1}
#machine canvas{flex:none;align-self:flex-start;image-rendering:pixelated;border:1px solid #333}
#melt-box{position:relative;flex:none;width:240px;height:150px}
#melt-box canvas{position:absolute;inset:0;width:100%;height:100%}
#palette{width:192px;height:192px}
#machine pre{margin:0;overflow:hidden;min-width:0}
#machine-text{flex:none}
#accesses{flex:1}
#panel button{padding:0.1em 0.6em;font-size:12px}`;
  document.head.append(style);

  const box = api.box;
  box.innerHTML = `<div id="panel-head"><span id="panel-source">this run</span>
<button id="panel-back" type="button" hidden>back to the run</button>
<span id="panel-status"></span></div>
<div id="timeline" title="click or drag to seek"><canvas id="timeline-base"></canvas><div id="timeline-head"></div></div>
<div id="machine"><div id="melt-box" title="the melt's blocks up to the play head"><canvas id="melt-map" width="160" height="100"></canvas><canvas id="melt-recent" width="160" height="100"></canvas></div>
<canvas id="palette" width="192" height="192" title="the DAC's 256 entries, 16 a row; a white corner: written since the last look"></canvas>
<pre id="machine-text"></pre><pre id="accesses"></pre></div>`;
  const $ = (id) => document.getElementById(id);
  const sourceText = $('panel-source');
  const statusText = $('panel-status');
  const backButton = $('panel-back');
  const timelineBox = $('timeline');
  const base = $('timeline-base');
  const head = $('timeline-head');
  const meltMap = $('melt-map');
  const meltRecent = $('melt-recent');
  const palette = $('palette');
  const machineText = $('machine-text');
  const accessesText = $('accesses');

  // The timeline shown: the run's (0) or the trace file's (1), and the
  // panel's copy of its lists.
  let file = 0;
  let fileName = '';
  let data = emptyData();
  let lastDetail = 0;
  let fetchedAt = '';
  let lastState = 0;
  let lookedAt = null;
  let baseDrawn = '';
  let headDrawn = -1;
  let paletteDrawn = '';
  let meltDrawn = -1;
  let meltOf = '';
  // Where the play head of a trace file stands: nothing runs there.
  let fileCursor = 0;
  let frame = 0;

  function emptyData() {
    return {
      run: null, outline: null, last_t: 0, prints: [], sound_blocks: [], melt_blocks: [], keys: [], typed: [],
      sound: { bucket: 64, stretches: [], pairs: [] },
    };
  }

  function detailCall(from) {
    return api.detail(file, from.prints.length, from.sound_blocks.length, from.melt_blocks.length,
      from.keys.length, Math.max(0, from.sound.pairs.length / 2 - 1));
  }

  // The lists' new items; the last pair of the sound may have filled since.
  function fetchDetail() {
    if (!api.module()) return;
    let next = detailCall(data);
    if (!next) {
      data = emptyData();
      return;
    }
    if (next.run !== data.run) {
      data = emptyData();
      next = detailCall(data);
    }
    data.run = next.run;
    data.outline = next.outline;
    data.last_t = next.last_t;
    for (const list of ['prints', 'sound_blocks', 'melt_blocks', 'keys']) data[list].push(...next[list]);
    data.typed = next.typed;
    data.sound.bucket = next.sound.bucket;
    data.sound.stretches = next.sound.stretches;
    const kept = Math.max(0, data.sound.pairs.length - 2);
    data.sound.pairs.length = kept;
    data.sound.pairs.push(...next.sound.pairs);
  }

  function now() {
    return file ? fileCursor : api.time();
  }

  function length() {
    const outline = data.outline;
    if (file || api.phase() === 'ended') {
      return Math.max(outline && outline.end ? outline.end.t : data.last_t, 1);
    }
    return Math.max(kUsualLength_s, data.last_t, api.time());
  }

  function sized(canvas) {
    const ratio = window.devicePixelRatio || 1;
    const width = Math.round(canvas.clientWidth * ratio);
    const height = Math.round(canvas.clientHeight * ratio);
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    const context = canvas.getContext('2d');
    context.setTransform(ratio, 0, 0, ratio, 0, 0);
    return { context, width: canvas.clientWidth, height: canvas.clientHeight };
  }

  // Lane name -> [top, height] in CSS pixels, under the axis.
  const lanes = {};
  kLanes.reduce((top, [name, height]) => {
    lanes[name] = [top, height];
    return top + height;
  }, 14);

  // Marks the pixel columns that hold at least one of `times`, and draws
  // each run of marked columns as one rectangle.
  function columns(context, times, x, top, height, colour) {
    const marked = new Uint8Array(Math.ceil(x.width) + 2);
    for (const t of times) {
      const column = Math.floor(x(t));
      if (column >= 0 && column < marked.length) marked[column] = 1;
    }
    context.fillStyle = colour;
    for (let i = 0; i < marked.length; ++i) {
      if (!marked[i]) continue;
      let j = i;
      while (j + 1 < marked.length && marked[j + 1]) ++j;
      context.fillRect(i, top, j - i + 1, height);
      i = j;
    }
  }

  function drawBase() {
    const { context, width, height } = sized(base);
    const span = length();
    const plot = width - kLabelWidth;
    const x = (t) => kLabelWidth + (t / span) * plot;
    x.width = width;
    context.clearRect(0, 0, width, height);
    context.font = '10px monospace';
    context.textBaseline = 'middle';
    context.fillStyle = '#666';
    for (const [name, [top, laneHeight]] of Object.entries(lanes)) {
      context.fillText(name, 2, top + laneHeight / 2);
      context.fillStyle = '#111';
      context.fillRect(kLabelWidth, top + laneHeight - 1, plot, 1);
      context.fillStyle = '#666';
    }
    const step = span > 60 ? 10 : 5;
    for (let t = 0; t <= span; t += step) {
      context.fillRect(x(t), 10, 1, 4);
      context.fillText(`${t} s`, x(t) + 2, 6);
    }
    const outline = data.outline;
    if (!outline) return;
    const end = (s) => (s.end === null ? data.last_t : s.end);

    let [top, laneHeight] = lanes.stages;
    for (const stage of outline.stages) {
      context.fillStyle = kStageColours[stage.name] || '#444';
      const left = x(stage.start);
      const right = Math.max(left + 1, x(end(stage)));
      context.fillRect(left, top, right - left, laneHeight - 1);
      if (right - left > 40) {
        context.fillStyle = '#ccc';
        context.fillText(stage.name, left + 3, top + laneHeight / 2);
      }
    }

    [top, laneHeight] = lanes.text;
    columns(context, data.prints.map((p) => p[0]), x, top, laneHeight - 1, '#9ab');

    [top, laneHeight] = lanes.sound;
    context.strokeStyle = '#474';
    for (const [t, , , bytes, , rate] of data.sound_blocks) {
      if (rate > 0) context.strokeRect(x(t) + 0.5, top + 0.5, Math.max(1, (bytes / rate / span) * plot - 1), laneHeight - 2);
    }
    drawWave(context, x, top, laneHeight - 1);

    [top, laneHeight] = lanes.ticks;
    const last = outline.end ? outline.end.t : data.last_t;
    const ticks = [];
    for (let k = 0; k * kTick_s <= last; ++k) ticks.push(k * kTick_s);
    columns(context, ticks, x, top, laneHeight - 1, '#555');

    [top, laneHeight] = lanes.picture;
    if (outline.decoding) {
      context.fillStyle = '#aa6';
      const left = x(outline.decoding.start);
      context.fillRect(left, top, Math.max(1, x(end(outline.decoding)) - left), laneHeight - 1);
    }

    [top, laneHeight] = lanes.melt;
    const counts = new Uint16Array(Math.ceil(width) + 1);
    for (const block of data.melt_blocks) ++counts[Math.min(counts.length - 1, Math.floor(x(block[0])))];
    const most = Math.max(1, ...counts);
    for (let i = 0; i < counts.length; ++i) {
      if (!counts[i]) continue;
      context.fillStyle = `rgba(255,110,80,${0.25 + (0.75 * counts[i]) / most})`;
      context.fillRect(i, top, 1, laneHeight - 1);
    }

    [top, laneHeight] = lanes.keys;
    columns(context, data.typed.map((k) => k[0]), x, top, laneHeight / 2 - 1, '#6cf');
    columns(context, data.keys.map((k) => k[0]), x, top + laneHeight / 2, laneHeight / 2 - 1, '#fc6');
  }

  // The bytes the card played: per pixel column, their lowest and highest.
  function drawWave(context, x, top, height) {
    const { bucket, stretches, pairs } = data.sound;
    const low = new Int16Array(Math.ceil(x.width) + 1).fill(256);
    const high = new Int16Array(low.length).fill(-1);
    for (let s = 0; s < stretches.length; ++s) {
      const [start, rate, first] = stretches[s];
      const last = s + 1 < stretches.length ? stretches[s + 1][2] : pairs.length / 2;
      for (let i = first; i < last; ++i) {
        const column = Math.floor(x(start + ((i - first) * bucket) / rate));
        if (column < 0 || column >= low.length) continue;
        low[column] = Math.min(low[column], pairs[2 * i]);
        high[column] = Math.max(high[column], pairs[2 * i + 1]);
      }
    }
    context.fillStyle = '#8c8';
    for (let i = 0; i < low.length; ++i) {
      if (high[i] < 0) continue;
      const y0 = top + ((255 - high[i]) / 255) * height;
      const y1 = top + ((255 - low[i]) / 255) * height;
      context.fillRect(i, y0, 1, Math.max(1, y1 - y0));
    }
  }

  // The play head moves by the pixel, as a layer of its own: the timeline
  // under it is not drawn again.
  function drawHead() {
    const width = timelineBox.clientWidth;
    const x = Math.round(kLabelWidth + (Math.min(now(), length()) / length()) * (width - kLabelWidth));
    if (x === headDrawn) return;
    headDrawn = x;
    head.style.transform = `translateX(${x}px)`;
  }

  // The melt's blocks up to the play head, on the screen at half size.
  function drawMeltMap() {
    const t = now();
    const blocks = data.melt_blocks;
    let shown = 0;
    let high = blocks.length;
    while (shown < high) {
      const mid = (shown + high) >> 1;
      if (blocks[mid][0] <= t) shown = mid + 1;
      else high = mid;
    }
    if (shown === meltDrawn) return;
    // Every block moved so far as a dot at its middle, added as the play
    // head passes it; drawn afresh only when it goes back.
    const dots = meltMap.getContext('2d');
    let from = meltDrawn;
    if (shown < meltDrawn || meltDrawn < 0) {
      dots.fillStyle = '#000';
      dots.fillRect(0, 0, 160, 100);
      from = 0;
    }
    meltDrawn = shown;
    dots.fillStyle = 'rgba(255,110,80,0.6)';
    for (let i = from; i < shown; ++i) dots.fillRect(blocks[i][2] / 2 + 12, (blocks[i][3] + 1) / 2 + 12, 1, 1);
    // The last few as the squares they moved, the newest brightest.
    const recent = meltRecent.getContext('2d');
    recent.clearRect(0, 0, 160, 100);
    for (let i = Math.max(0, shown - kRecentBlocks); i < shown; ++i) {
      recent.strokeStyle = `rgba(255,255,255,${(i - shown + kRecentBlocks + 1) / kRecentBlocks})`;
      recent.strokeRect(blocks[i][2] / 2 + 0.5, (blocks[i][3] + 1) / 2 + 0.5, 23, 23);
    }
    if (shown > 0) {
      recent.fillStyle = '#ccc';
      recent.fillText(`block ${blocks[shown - 1][1]}`, 2, 10);
    }
  }

  const hex = (value, digits = 2) => value.toString(16).toUpperCase().padStart(digits, '0');
  const bits = (value) => value.toString(2).padStart(8, '0');

  // Text that is the same as shown stays as it is.
  function show(element, text) {
    if (element.textContent !== text) element.textContent = text;
  }

  function drawState(state) {
    const shown = `${state.palette}/${state.palette_marked}`;
    if (shown !== paletteDrawn) {
      paletteDrawn = shown;
      drawPalette(state);
    }
    showMachine(state);
  }

  function drawPalette(state) {
    const context = palette.getContext('2d');
    const marked = new Set(state.palette_marked);
    state.palette.forEach(([r, g, b], i) => {
      const px = (i % 16) * 12;
      const py = Math.floor(i / 16) * 12;
      context.fillStyle = `rgb(${(r << 2) | (r >> 4)},${(g << 2) | (g >> 4)},${(b << 2) | (b >> 4)})`;
      context.fillRect(px, py, 12, 12);
      if (marked.has(i)) {
        context.fillStyle = '#fff';
        context.fillRect(px + 8, py, 4, 4);
      }
    });
  }

  function showMachine(state) {
    const dsp = state.dsp;
    const pic = state.pic;
    const kb = state.keyboard;
    const lines = [
      `video    mode ${state.mode}, cursor row ${state.cursor.row} col ${state.cursor.col}, colour ${state.text_colour}`,
      `clock    ${state.ticks} ticks since midnight, ${state.time_of_day}`,
      ...(dsp
        ? [`DSP      ${hex(dsp.port, 3)}h dma ${dsp.dma} irq ${dsp.irq}, ${dsp.activity}, speaker ${dsp.speaker ? 'on' : 'off'}`,
          `         time constant ${dsp.time_constant} (${dsp.rate_hz} Hz), ${dsp.bytes_left} bytes left`
          + `${dsp.interrupt_pending ? ', interrupt' : ''}`]
        : ['DSP      no card']),
      `8259     mask ${bits(pic.mask)} request ${bits(pic.request)} in service ${bits(pic.in_service)}`,
      'DMA ch page address count base/count mode mask tc',
      ...state.dma.map((c) => `     ${c.channel}   ${hex(c.page)}  ${hex(c.address, 4)}  ${hex(c.count, 4)}  `
        + `${hex(c.base_address, 4)}/${hex(c.base_count, 4)} ${hex(c.mode)}   ${c.masked ? 'yes' : 'no '}  ${c.terminal_count ? 'yes' : 'no'}`),
      `keyboard ${kb.keys} of 15 keys, head ${kb.head} tail ${kb.tail}`,
      ...[0, 8].map((from) => `  ${kb.slots.slice(from, from + 8).map(([character, scan], i) =>
        `${from + i === kb.head ? '>' : ' '}${hex(character)}${hex(scan)}`).join('')}`),
    ];
    show(machineText, lines.join('\n'));
    show(accessesText, ['last port accesses', ...state.last_accesses.slice().reverse().map((a) =>
      `${a.t.toFixed(6).padStart(11)} ${a.dir.padEnd(3)} ${hex(a.port, 3)}h ${hex(a.value)}h${a.count > 1 ? ` x${a.count}` : ''}`)]
      .join('\n'));
  }

  function showStatus() {
    const outline = data.outline;
    if (!outline) return;
    const counts = outline.counts;
    const parts = [
      `${counts.prints} prints`, `${counts.sound_blocks} sound blocks`, `${counts.melt_blocks} melt blocks`,
      `${counts.ticks} ticks`, `${counts.keys} keys taken`,
    ];
    if (outline.end) parts.push(`ended at ${outline.end.t.toFixed(3)} s: ${outline.end.reason}`);
    if (outline.message) parts.push(`"${outline.message}"`);
    statusText.className = '';
    show(statusText, parts.join(', '));
  }

  function redraw(force) {
    const key = `${data.run},${data.last_t},${data.melt_blocks.length},${data.sound.pairs.length},`
      + `${length()},${base.clientWidth},${base.clientHeight}`;
    if (force || key !== baseDrawn) {
      baseDrawn = key;
      drawBase();
      showStatus();
    }
    // Another run's blocks, or another file's, are drawn from the first.
    const blocksOf = `${file},${data.run}`;
    if (force || blocksOf !== meltOf) {
      meltOf = blocksOf;
      meltDrawn = -1;
    }
    drawHead();
    drawMeltMap();
  }

  // The panel's own turn while it is open: new events and state when the
  // run moved, the play head when it moved a pixel.
  function turn() {
    frame = 0;
    if (box.hidden) return;
    const clock = performance.now();
    const running = api.phase() === 'running';
    // A run that stands still changes only when its time does.
    const moment = `${api.phase()},${api.time()}`;
    if (!file && (running ? clock - lastDetail > kDetailEvery_ms : moment !== fetchedAt)) {
      lastDetail = clock;
      fetchedAt = moment;
      fetchDetail();
    }
    if (!file && api.module() && (clock - lastState > kStateEvery_ms || !running)) {
      const t = api.time();
      if (t !== lookedAt || clock - lastState > kStateEvery_ms) {
        lastState = clock;
        lookedAt = t;
        const state = api.look();
        if (state) drawState(state);
      }
    }
    redraw(false);
    frame = requestAnimationFrame(turn);
  }

  function secondsAt(event) {
    const area = timelineBox.getBoundingClientRect();
    const fraction = (event.clientX - area.left - kLabelWidth) / (area.width - kLabelWidth);
    return Math.min(1, Math.max(0, fraction)) * length();
  }

  function seekTo(event) {
    if (file) {
      fileCursor = secondsAt(event);
      return;
    }
    api.seek(secondsAt(event));
  }

  timelineBox.addEventListener('pointerdown', (event) => {
    timelineBox.setPointerCapture(event.pointerId);
    seekTo(event);
  });
  timelineBox.addEventListener('pointermove', (event) => {
    if (timelineBox.hasPointerCapture(event.pointerId)) seekTo(event);
  });

  function showRun() {
    file = 0;
    fetchedAt = '';
    api.showTrace(false);
    data = emptyData();
    sourceText.textContent = 'this run';
    backButton.hidden = true;
    statusText.textContent = '';
    machineText.hidden = false;
    accessesText.hidden = false;
    palette.hidden = false;
  }
  backButton.addEventListener('click', showRun);

  function refuse(line) {
    statusText.className = 'bad';
    statusText.textContent = line;
    api.tell(line);
    return line;
  }

  return {
    opened() {
      if (!frame) frame = requestAnimationFrame(turn);
    },
    // Shows the trace's timeline, or says in one line why it cannot: the
    // line, or null when shown.
    openTrace(name, bytes, failure) {
      fileName = name;
      if (failure) return refuse(`morvo: ${failure}`);
      if (bytes.length > kLargestTrace) {
        return refuse(`morvo: ${name}: larger than the page takes (${bytes.length} bytes, at most ${kLargestTrace})`);
      }
      const error = api.openTrace(bytes);
      if (error) return refuse(`morvo: ${name}: ${error}`);
      file = 1;
      api.showTrace(true);
      data = emptyData();
      fetchDetail();
      fileCursor = data.outline && data.outline.end ? data.outline.end.t : data.last_t;
      sourceText.textContent = `trace file ${fileName} (not run)`;
      backButton.hidden = false;
      machineText.hidden = true;
      accessesText.hidden = true;
      palette.hidden = true;
      redraw(true);
      api.tell(`trace file ${fileName}: shown in the panel`);
      return null;
    },
  };
};
