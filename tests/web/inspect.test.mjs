// The page's panel: the timeline of a live run is the one its native trace
// tells, a dropped or fetched trace file gives the same one without running
// anything, a bad file gets one line naming its first bad line, and the
// inspector's state at the play head is the emulated PC's: the picture's
// colour map in the DAC at the hold, the DMA channel on the block being
// played during the sound. The panel's script and module are fetched only
// on demand.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { assets, dropOnStage, launchBrowser, openPage, runNative, scratchDirectory, serveSite, waitForEnd } from './support.mjs';

const shared = {};
before(async () => {
  shared.server = await serveSite();
  shared.browser = await launchBrowser();
});
after(async () => {
  await shared.browser.close();
  await shared.server.close();
});
const openStage = (query) => openPage(shared.browser, shared.server, query);

const kRunOptions = [['start-time', '10:00:00'], ['keys', '40:Enter']];

function nativeTrace(options) {
  const path = join(scratchDirectory(), 'trace.jsonl');
  const args = ['--headless', '--dir', assets, '--trace', path];
  for (const [option, value] of options) args.push(`--${option}`, ...(value ? [value] : []));
  const run = runNative(args);
  const text = readFileSync(path, 'utf8');
  return { status: run.status, text, events: text.split('\n').filter((l) => l).map((l) => JSON.parse(l)) };
}

// The clock's ticks from a run's start to `t` seconds, counted from a tick
// as the timeline counts them: 1193182 counts a second, 65536 a tick.
function ticksAt(t) {
  const ns = BigInt(Math.round(t * 1e6)) * 1000n;
  const counts = (ns / 1000000000n) * 1193182n + ((ns % 1000000000n) * 1193182n) / 1000000000n;
  return Number(counts / 65536n);
}

// The stages and counts read from the native trace's events on their own:
// text from the start, sound from the first port access, open or message,
// the picture from the clear after it, the melt from its first block with
// the six seconds' hold before it, the credits from the clear after that;
// the sound's blocks as the DSP's output commands among the bytes written
// to its command port (base 220h), each command with its argument bytes.
function reference(events) {
  const stages = [];
  const begin = (name, t) => {
    if (stages.length) stages.at(-1).end = t;
    stages.push({ name, start: t, end: null });
  };
  let soundBlocks = 0;
  let needed = 0;
  for (const event of events) {
    const now = stages.at(-1);
    if (event.ev === 'end') {
      if (now) now.end = event.t;
      break;
    }
    if (event.ev === 'start') begin('text', event.t);
    else if (now.name === 'text' && ['out', 'in', 'open', 'message'].includes(event.ev)) begin('sound', event.t);
    else if (now.name === 'sound' && event.ev === 'clear') begin('picture', event.t);
    else if (now.name === 'picture' && event.ev === 'block') {
      const hold = Math.max(event.t - 6, now.start);
      now.end = hold;
      stages.push({ name: 'hold', start: hold, end: event.t });
      begin('melt', event.t);
    } else if (now.name === 'melt' && event.ev === 'clear') begin('credits', event.t);
    if (event.ev === 'out' && event.port === '0x22C') {
      const value = Number(event.value);
      if (needed > 0) {
        --needed;
      } else {
        needed = { 0x40: 1, 0x14: 2, 0x48: 2 }[value] || 0;
        if (value === 0x14 || value === 0x91) ++soundBlocks;
      }
    }
  }
  const count = (ev) => events.filter((e) => e.ev === ev).length;
  return {
    stages,
    counts: {
      prints: count('print'),
      sound_blocks: soundBlocks,
      melt_blocks: count('block'),
      ticks: ticksAt(events.at(-1).t),
      keys: count('key'),
    },
    end: { t: events.at(-1).t, reason: events.at(-1).reason },
  };
}

function assertStagesClose(actual, expected) {
  assert.deepEqual(actual.map((s) => s.name), expected.map((s) => s.name));
  actual.forEach((stage, i) => {
    assert.ok(Math.abs(stage.start - expected[i].start) < 1e-6, `${stage.name} starts at ${stage.start}`);
    assert.ok(Math.abs(stage.end - expected[i].end) < 1e-6, `${stage.name} ends at ${stage.end}`);
  });
}

async function dropFile(page, name, bytes) {
  await dropOnStage(page, name, bytes);
  await page.waitForFunction(() => window.morvo.traceFile !== null);
  return page.evaluate(() => window.morvo.traceFile);
}

// The page has run nothing: it still waits for its start.
async function assertNothingRan(page) {
  const after = await page.evaluate(() => ({ phase: window.morvo.phase, state: window.morvo.state() }));
  assert.equal(after.phase, 'ready');
  assert.equal(after.state.time, 0);
}

test('the live timeline is the native trace\'s, and the dropped trace gives the same', async () => {
  const native = nativeTrace(kRunOptions);
  assert.equal(native.status, 0);
  const expected = reference(native.events);
  assert.deepEqual(expected.stages.map((s) => s.name), ['text', 'sound', 'picture', 'hold', 'melt', 'credits']);

  const query = new URLSearchParams([['free', ''], ['inspect', ''], ...kRunOptions]).toString();
  const live = await openStage(`?${query}`);
  await live.click('#stage');
  await waitForEnd(live);
  const timeline = await live.evaluate(() => window.morvo.timeline());
  assert.deepEqual(live.errors, []);
  await live.close();
  assertStagesClose(timeline.stages, expected.stages);
  assert.deepEqual(timeline.counts, expected.counts);
  assert.deepEqual(timeline.end, expected.end);
  assert.equal(timeline.message, null);

  const page = await openStage('');
  const opened = await dropFile(page, 'run.jsonl', Buffer.from(native.text));
  assert.equal(opened.error, null);
  assert.deepEqual(await page.evaluate(() => window.morvo.timeline()), timeline);
  assert.ok(await page.isVisible('#panel'));
  assert.match(await page.textContent('#panel-status'), /3000 melt blocks/);
  await assertNothingRan(page);
  await page.close();
});

test('a failing run\'s trace, fetched by address, shows its stages, end and message', async () => {
  const native = nativeTrace([['start-time', '10:00:00'], ['no-sb', '']]);
  assert.equal(native.status, 1);
  const expected = reference(native.events);
  const page = await shared.browser.newPage();
  await page.route('**/traces/failed.jsonl', (route) => route.fulfill({ body: native.text }));
  await page.goto(`${shared.server.url}?trace-file=traces/failed.jsonl`);
  await page.waitForFunction(() => window.morvo && window.morvo.traceFile !== null);
  assert.equal(await page.evaluate(() => window.morvo.traceFile.error), null);
  const timeline = await page.evaluate(() => window.morvo.timeline());
  assertStagesClose(timeline.stages, expected.stages);
  assert.deepEqual(timeline.end, { t: expected.end.t, reason: 'failure' });
  assert.equal(timeline.message, 'No BLASTER Environment Variable Set!');
  assert.match(await page.textContent('#panel-status'), /No BLASTER Environment Variable Set!/);
  await assertNothingRan(page);
  await page.close();
});

const kStart = '{"t":0.000000,"ev":"start","time_of_day":"10:00:00.03"}';
const kBadTraces = [
  { name: 'a picture', bytes: readFileSync(join(assets, 'vok^49.gif')), line: /^line 1: not JSON: / },
  { name: 'an empty file', bytes: Buffer.alloc(0), line: /^line 1: an empty file, not a trace$/ },
  {
    name: 'an event of another program',
    bytes: Buffer.from(`${kStart}\n{"t":0.5,"ev":"beep","pitch":3}\n`),
    line: /^line 2: "ev" is not an event of the trace$/,
  },
  {
    name: 'a line earlier than the one before',
    bytes: Buffer.from(`${kStart}\n{"t":2.0,"ev":"clear"}\n{"t":1.0,"ev":"clear"}\n`),
    line: /^line 3: earlier than the line before$/,
  },
  { name: 'no start', bytes: Buffer.from('{"t":0.0,"ev":"clear"}\n'), line: /^line 1: a trace begins with start$/ },
];

for (const { name, bytes, line } of kBadTraces) {
  test(`a bad trace file gets one line naming its first bad line: ${name}`, async () => {
    const page = await openStage('');
    const opened = await dropFile(page, 'bad.jsonl', bytes);
    assert.ok(opened.error.startsWith('morvo: bad.jsonl: '), opened.error);
    assert.match(opened.error.slice('morvo: bad.jsonl: '.length), line);
    assert.ok(!opened.error.includes('\n'));
    assert.equal(await page.textContent('#notice-detail'), opened.error);
    assert.equal(await page.textContent('#panel-status'), opened.error);
    assert.equal(await page.evaluate(() => window.morvo.timeline()), null, 'no timeline shown');
    await assertNothingRan(page);
    await page.close();
  });
}

// A paced run shown from `seconds` on, paused at once: the inspector's
// state there and the time it stands at.
async function pausedAt(seconds) {
  const page = await openStage(`?start-time=10:00:00&t=${seconds}`);
  await page.click('#stage');
  await page.evaluate(() => window.morvo.pause());
  const seen = await page.evaluate(async () => ({ state: window.morvo.state(), inspect: await window.morvo.inspect() }));
  await page.close();
  return seen;
}

test('at the hold the DAC holds the picture\'s colour map, each component shifted to 6 bits', async () => {
  const native = reference(nativeTrace(kRunOptions).events);
  const hold = native.stages.find((s) => s.name === 'hold');
  const { state, inspect } = await pausedAt(((hold.start + hold.end) / 2).toFixed(1));
  assert.ok(state.time >= hold.start && state.time < hold.end, `${state.time} s is in the hold`);
  // The global colour map follows the 13-byte header; its size is in the
  // header's flags.
  const gif = readFileSync(join(assets, 'vok^49.gif'));
  assert.equal(gif[10] & 0x80, 0x80);
  const entries = 2 ** ((gif[10] & 7) + 1);
  const expected = [];
  for (let i = 0; i < entries; ++i) expected.push([...gif.subarray(13 + 3 * i, 16 + 3 * i)].map((c) => c >> 2));
  assert.equal(inspect.palette.length, 256);
  assert.deepEqual(inspect.palette.slice(0, entries), expected);
  assert.equal(inspect.mode, '13h');
});

test('during the sound the DMA channel stands on the block being played', async () => {
  const { events } = nativeTrace(kRunOptions);
  const { state, inspect } = await pausedAt(11);
  // The native trace's last programming of channel 1 before then: its page,
  // and its address and count, low byte then high.
  const before = events.filter((e) => e.ev === 'out' && e.t <= state.time);
  const written = (port) => before.filter((e) => e.port === port).map((e) => Number(e.value));
  const word = (port) => written(port).at(-2) | (written(port).at(-1) << 8);
  const channel = inspect.dma[1];
  assert.equal(channel.page, written('0x83').at(-1));
  assert.equal(channel.base_address, word('0x2'));
  assert.equal(channel.base_count, word('0x3'));
  assert.equal(channel.masked, false);
  assert.equal(inspect.dsp.activity, 'playing');
  // Part way through the block: what the channel moved, the count gone down.
  const moved = channel.address - channel.base_address;
  assert.ok(moved > 0 && moved <= channel.base_count, `${moved} bytes moved`);
  assert.equal(channel.base_count - channel.count, moved);
  assert.equal(inspect.dsp.rate_hz, Math.floor(1000000 / (256 - inspect.dsp.time_constant)));
});

test('the panel\'s script is fetched on the first opening only, by the i key outside the stage', async () => {
  const page = await openStage('?free&keys=40:Enter');
  await page.click('#stage');
  await waitForEnd(page);
  const fetched = () => page.evaluate(() =>
    performance.getEntriesByType('resource').filter((r) => r.name.endsWith('/inspector.js')).length);
  assert.equal(await fetched(), 0);
  assert.ok(await page.isHidden('#panel'));
  await page.focus('#pause');
  await page.keyboard.press('i');
  await page.waitForSelector('#panel-status');
  await page.waitForFunction(() => document.getElementById('panel-status').textContent.includes('3000 melt blocks'));
  assert.equal(await fetched(), 1);
  await page.keyboard.press('i');
  assert.ok(await page.isHidden('#panel'));
  await page.click('#inspect');
  assert.ok(await page.isVisible('#panel'));
  assert.equal(await fetched(), 1);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a click on the panel\'s timeline seeks the run there, back or forward', async () => {
  const page = await openStage('?inspect&start-time=10:00:00');
  await page.click('#stage');
  await page.evaluate(() => window.morvo.pause());
  await page.waitForSelector('#timeline');
  const box = await page.locator('#timeline').boundingBox();
  // The timeline's times start after its lanes' names (64 pixels) and, for
  // a run shorter than that, span 32 s.
  const at = (seconds) => box.x + 64 + (seconds / 32) * (box.width - 64);
  for (const target of [12, 5]) {
    await page.mouse.click(at(target), box.y + box.height / 2);
    await page.waitForFunction((t) => Math.abs(window.morvo.state().time - t) < 0.05, target);
  }
  const state = await page.evaluate(() => window.morvo.state());
  assert.equal(state.paused, true);
  assert.equal(state.stage, 'text');
  assert.deepEqual(page.errors, []);
  await page.close();
});

// What a page asks its server for: the paths, as they are asked.
function requests(page) {
  const asked = [];
  page.on('request', (request) => asked.push(decodeURIComponent(new URL(request.url()).pathname)));
  return (name) => asked.includes(`/${name}`);
}

const kOnDemand = ['inspect.js', 'inspect.wasm', 'inspector.js', 'page_convert.js', 'convert.js', 'convert.wasm'];

test('a plain run to its end fetches none of the modules and scripts that are fetched on demand', async () => {
  const page = await openStage('?free&keys=40:Enter');
  const fetched = requests(page);
  await page.click('#stage');
  await waitForEnd(page);
  assert.equal(await page.evaluate(() => window.morvo.exitCode), 0);
  assert.deepEqual(kOnDemand.filter(fetched), []);
  assert.deepEqual(page.errors, []);
  await page.close();
});

// What asks for the panel's module, and whether the panel's script comes
// with it: the panel opened, the API's first look, a picture dropped.
const kAskers = [
  { name: 'the inspect button', panel: true, ask: (page) => page.click('#inspect') },
  { name: 'inspect()', panel: false, ask: (page) => page.evaluate(() => window.morvo.inspect()) },
  {
    name: 'a dropped picture',
    panel: false,
    ask: async (page) => {
      await dropOnStage(page, 'shipped.gif', readFileSync(join(assets, 'vok^49.gif')));
      await page.waitForFunction(() => document.getElementById('notice-detail').textContent.includes('shipped.gif'));
    },
  },
];
for (const { name, panel, ask } of kAskers) {
  test(`the panel's module is fetched on demand: ${name}`, async () => {
    const page = await openStage('?free&start-time=10:00:00');
    const fetched = requests(page);
    await page.waitForFunction(() => window.morvo.phase === 'ready');
    assert.ok(!fetched('inspect.wasm'));
    await ask(page);
    await page.waitForFunction(() => performance.getEntriesByType('resource').some((r) => r.name.endsWith('/inspect.wasm')));
    assert.equal(fetched('inspect.js'), true);
    assert.equal(fetched('inspector.js'), panel);
    assert.deepEqual(page.errors, []);
    await page.close();
  });
}
