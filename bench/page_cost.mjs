// What the page costs: the site's size, file by file, raw and gzipped, the
// files a run loads (its goal) apart from those fetched only on demand; the
// time from the load to ready and from the start click to the first
// picture; the CPU time of the tab, of the GPU process and of the whole
// browser over one paced run of the presentation in Debian's headless
// Chromium, at the window host's default size, from the start click to a
// key after the credits; the long tasks meanwhile. Beside the page, the floors of the same browser over as
// long: an idle tab, a bare canvas changed as often as the page changed its
// picture, a synthetic page that wakes as often as the page did and puts as
// many pictures through canvases of the same sizes, its screen canvas shown
// in the same box and so scaled by the browser as the page's is, and that
// page playing as many pieces of sound through Web Audio as the page did,
// over as long. Each figure is the median of
// MORVO_BENCH_RUNS runs (default 3), with the machine's load beside it.
//
//   make bench-web
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { loadavg } from 'node:os';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';

import { launchBrowser, openPage, serveSite, site, waitForEnd } from '../tests/web/support.mjs';

const kViewport = { width: 960, height: 720 };
const kRuns = Number(process.env.MORVO_BENCH_RUNS || 3);

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const kib = (bytes) => `${(bytes / 1024).toFixed(1).padStart(7)} KiB`;

// The site's files, raw and gzipped, in two sets: those the page fetched
// for its run (`loaded`, names as the site has them), and the rest, which
// only the panel, a trace opened, a file dropped or a conversion fetch.
function siteSizes(loaded) {
  const sets = { run: { raw: 0, packed: 0, files: [] }, demand: { raw: 0, packed: 0, files: [] } };
  for (const name of readdirSync(site).sort()) {
    const set = loaded.has(name) ? sets.run : sets.demand;
    const raw = statSync(join(site, name)).size;
    const packed = gzipSync(readFileSync(join(site, name)), { level: 9 }).length;
    set.raw += raw;
    set.packed += packed;
    set.files.push({ name, raw, packed });
  }
  return sets;
}

function printSizes(label, set) {
  console.log(label);
  for (const { name, raw, packed } of set.files) console.log(`  ${name.padEnd(14)} ${kib(raw)} ${kib(packed)} gzipped`);
  console.log(`  ${'all'.padEnd(14)} ${kib(set.raw)} ${kib(set.packed)} gzipped (${set.raw} / ${set.packed} bytes)`);
}

async function cpuSeconds(cdp) {
  const { processInfo } = await cdp.send('SystemInfo.getProcessInfo');
  const byType = {};
  for (const p of processInfo) byType[p.type] = (byType[p.type] || 0) + p.cpuTime;
  return byType;
}

// Shares of one core: the tab, the GPU process, the whole browser.
function shares(before, after, seconds) {
  const used = (type) => (after[type] || 0) - (before[type] || 0);
  const all = Object.keys(after).reduce((sum, type) => sum + used(type), 0);
  return { tab: 100 * used('renderer') / seconds, gpu: 100 * used('GPU') / seconds, all: 100 * all / seconds };
}

// Counts the page's wake-ups (frames and timers it asked for) and the
// pictures it put, and notes the canvases each picture went through: the
// picture's size, the screen canvas it was blown up into and the box that
// canvas is shown in, as runs of pictures of one shape.
function countWork() {
  window.work = { wakes: 0, pictures: 0, pieces: 0, soundFrom: 0, soundTo: 0, shapes: [] };
  window.morvo.audioTap = () => {
    if (window.work.pieces++ === 0) window.work.soundFrom = performance.now();
    window.work.soundTo = performance.now();
  };
  for (const name of ['requestAnimationFrame', 'setTimeout']) {
    const original = window[name];
    window[name] = (callback, ...rest) => original((...args) => {
      ++window.work.wakes;
      return callback(...args);
    }, ...rest);
  }
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    ++window.work.pictures;
    const result = put.apply(this, args);
    // The screen is placed after the picture is put: its shape is read
    // when the turn is over.
    const { canvas } = this;
    queueMicrotask(() => {
      const screen = document.getElementById('screen');
      const shape = {
        picture: [canvas.width, canvas.height],
        screen: [screen.width, screen.height],
        box: [screen.style.left, screen.style.top, screen.style.width, screen.style.height],
        count: 1,
      };
      const last = window.work.shapes.at(-1);
      if (last && JSON.stringify({ ...last, count: 1 }) === JSON.stringify(shape)) ++last.count;
      else window.work.shapes.push(shape);
    });
    return result;
  };
}

async function pageRun(browser, server, cdp, query) {
  const page = await openPage(browser, server, query, kViewport);
  await page.evaluate(countWork);
  await page.evaluate(() => {
    window.longTasks = [];
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) window.longTasks.push(entry.duration);
    }).observe({ entryTypes: ['longtask'] });
  });
  const before = await cpuSeconds(cdp);
  const started = performance.now();
  await page.click('#stage');
  await page.waitForFunction(() => window.morvo.state().stage === 'credits',
    null, { timeout: 120000, polling: 500 });
  await page.keyboard.press('Enter');
  await waitForEnd(page);
  const seconds = (performance.now() - started) / 1000;
  const used = shares(before, await cpuSeconds(cdp), seconds);
  const seen = await page.evaluate(() => ({
    work: window.work,
    started: window.morvo.timing.started,
    longTasks: window.longTasks,
    timing: window.morvo.timing,
    loaded: performance.getEntriesByType('navigation')[0].startTime,
    fetched: performance.getEntriesByType('resource').map((entry) => entry.name),
  }));
  await page.close();
  return {
    seconds,
    ...used,
    ...seen.work,
    soundFrom: (seen.work.soundFrom - seen.started) / 1000,
    soundTo: (seen.work.soundTo - seen.started) / 1000,
    longest: seen.longTasks.length ? Math.max(...seen.longTasks) : 0,
    longTasks: seen.longTasks.length,
    ready: seen.timing.ready - seen.loaded,
    firstFrame: seen.timing.firstFrame - seen.timing.started,
    fetched: seen.fetched.map((address) => decodeURIComponent(new URL(address).pathname.split('/').pop())),
  };
}

// A floor: `body` runs in a blank tab of the page's size for `seconds`,
// with `helpers` (functions) defined there by their names.
async function floor(browser, cdp, html, body, args, helpers = {}) {
  const page = await browser.newPage({ viewport: kViewport });
  await page.setContent(html);
  for (const [name, helper] of Object.entries(helpers)) {
    await page.addScriptTag({ content: `window.${name} = ${helper};` });
  }
  const before = await cpuSeconds(cdp);
  const started = performance.now();
  await page.evaluate(body, args);
  const seconds = (performance.now() - started) / 1000;
  const used = shares(before, await cpuSeconds(cdp), seconds);
  await page.close();
  return used;
}

const idle = ([seconds]) => new Promise((resolve) => setTimeout(resolve, seconds * 1000));
// Changes the canvas `count` times spread over `seconds`, and ends with
// them: a page that puts more pictures than a timer can wake for is
// still measured over as long as it ran.
const bareCanvas = ([count, seconds]) => new Promise((resolve) => {
  const context = document.querySelector('canvas').getContext('2d');
  let drawn = 0;
  const started = performance.now();
  const timer = setInterval(() => {
    const due = Math.min(count, Math.ceil((count * (performance.now() - started)) / (seconds * 1000)));
    for (; drawn < due; ++drawn) {
      context.fillStyle = drawn % 2 ? '#a00' : '#00a';
      context.fillRect(0, 0, 320, 200);
    }
    if (performance.now() - started >= seconds * 1000) {
      clearInterval(timer);
      resolve();
    }
  }, Math.max(4, (seconds * 1000) / Math.max(1, count)));
});
// Wakes by frames as the page does, and on as many of them as the page
// put pictures puts a changed picture of the page's size into a canvas of
// its own, blown up by whole pixels into a screen canvas of the page's size
// shown in the page's box: `shapes` as the page's run noted them.
const synthetic = ([wakes, shapes, seconds]) => new Promise((resolve) => {
  const screen = document.querySelector('canvas');
  const context = screen.getContext('2d', { alpha: false });
  const picture = document.createElement('canvas');
  const pictureContext = picture.getContext('2d');
  const pictures = shapes.reduce((sum, shape) => sum + shape.count, 0);
  let pixels = null;
  let shape = -1;
  let left = 0;
  let woken = 0;
  let put = 0;
  const started = performance.now();
  const frame = () => {
    ++woken;
    if (put < pictures && put < (woken * pictures) / wakes) {
      if (left === 0) {
        const next = shapes[++shape];
        left = next.count;
        [picture.width, picture.height] = next.picture;
        [screen.width, screen.height] = next.screen;
        [screen.style.left, screen.style.top, screen.style.width, screen.style.height] = next.box;
        pixels = new ImageData(...next.picture);
      }
      --left;
      pixels.data.fill(put++ % 2 ? 0x40 : 0xC0);
      pictureContext.putImageData(pixels, 0, 0);
      context.imageSmoothingEnabled = false;
      context.drawImage(picture, 0, 0, screen.width, screen.height);
    }
    if (performance.now() - started < seconds * 1000) requestAnimationFrame(frame);
    else resolve();
  };
  requestAnimationFrame(frame);
});

// The synthetic page, and from `from` to `to` seconds a piece of sound of
// 11025 Hz bytes every so often, `pieces` of them, through a context that
// runs only while it has sound, as the page's: made resting, resumed with
// the first piece, suspended when the last one has played.
const syntheticWithSound = async ([wakes, shapes, seconds, pieces, from, to]) => {
  const audio = new AudioContext();
  await audio.suspend();
  let played = 0;
  let timer = null;
  const play = () => {
    if (audio.state === 'suspended') audio.resume();
    const buffer = audio.createBuffer(1, 512, 11025);
    buffer.getChannelData(0).fill(0.1);
    const source = audio.createBufferSource();
    source.buffer = buffer;
    source.connect(audio.destination);
    source.start();
    if (++played >= pieces) {
      clearInterval(timer);
      source.onended = () => audio.suspend();
    }
  };
  const start = setTimeout(() => {
    play();
    if (played < pieces) timer = setInterval(play, (1000 * (to - from)) / Math.max(1, pieces - 1));
  }, 1000 * from);
  await window.synthetic([wakes, shapes, seconds]);
  clearTimeout(start);
  clearInterval(timer);
  await audio.close();
};

// The synthetic page's screen canvas, placed as the page places its own.
const kScreenPage = '<body style="margin:0;background:#000">' +
  '<canvas style="position:absolute;display:block"></canvas></body>';

const server = await serveSite();
const browser = await launchBrowser();
const cdp = await browser.newBrowserCDPSession();
const results = { page: [], idle: [], bare: [], synthetic: [], sounding: [] };
const loads = [];
for (let run = 0; run < kRuns; ++run) {
  loads.push(loadavg()[0]);
  // A plain run, as a visitor's: a trace would fetch the panel's module.
  const measured = await pageRun(browser, server, cdp, '');
  results.page.push(measured);
  results.idle.push(await floor(browser, cdp, '<p>idle</p>', idle, [measured.seconds]));
  results.bare.push(await floor(browser, cdp,
    '<canvas width="320" height="200" style="width:960px;height:720px"></canvas>', bareCanvas,
    [measured.pictures, measured.seconds]));
  results.synthetic.push(await floor(browser, cdp,
    kScreenPage, synthetic,
    [measured.wakes, measured.shapes, measured.seconds]));
  results.sounding.push(await floor(browser, cdp,
    kScreenPage,
    syntheticWithSound,
    [measured.wakes, measured.shapes, measured.seconds, measured.pieces, measured.soundFrom, measured.soundTo],
    { synthetic }));
}
await browser.close();
await server.close();

const m = (list, key) => median(list.map((entry) => entry[key]));
// The page, the files it names (its icon among them, which no resource
// entry shows) and what it fetched over the run.
const named = [...readFileSync(join(site, 'index.html'), 'utf8').matchAll(/(?:href|src)="([^"]+)"/g)]
  .map((match) => match[1]);
const sizes = siteSizes(new Set(['index.html', ...named, ...results.page.flatMap((entry) => entry.fetched)]));
printSizes('loaded for a run (the page, the files it names, what it fetched up to the run\'s end)', sizes.run);
printSizes('fetched only on demand (the panel, a trace opened, a file dropped, a conversion)', sizes.demand);

// The median, and the smallest and largest of the runs.
const spread = (list, key) => {
  const values = list.map((entry) => entry[key]);
  return `${m(list, key).toFixed(1).padStart(5)} % (${Math.min(...values).toFixed(1)}-${Math.max(...values).toFixed(1)})`;
};
const row = (label, list) => console.log(`${label.padEnd(44)} tab ${spread(list, 'tab')}, ` +
  `GPU process ${spread(list, 'gpu')}, whole browser ${spread(list, 'all')}`);
const p = results.page;
console.log(`\nmedian of ${kRuns} runs; load average ${loads.map((l) => l.toFixed(1)).join(', ')} (of ${
  (await import('node:os')).cpus().length} cores); shares of one core`);
row(`the page, paced run (${m(p, 'seconds').toFixed(1)} s)`, p);
row(`synthetic: ${m(p, 'wakes')} wake-ups, ${m(p, 'pictures')} pictures`, results.synthetic);
row(`synthetic with ${m(p, 'pieces')} pieces of sound (${m(p, 'soundFrom').toFixed(1)}-${
  m(p, 'soundTo').toFixed(1)} s)`, results.sounding);
row(`a bare canvas changed ${m(p, 'pictures')} times`, results.bare);
row('an idle tab', results.idle);
const canvases = {};
for (const shape of p[0].shapes) {
  const key = `${shape.picture.join('x')} into ${shape.screen.join('x')} shown at ${shape.box.slice(2).join(' x ')}`;
  canvases[key] = (canvases[key] || 0) + shape.count;
}
console.log(`the page's canvases (first run), as the synthetic page uses them: ${
  Object.entries(canvases).map(([key, count]) => `${count} pictures ${key}`).join('; ')}`);
console.log(`long tasks: ${m(p, 'longTasks')}, the longest ${m(p, 'longest').toFixed(0)} ms`);

// Each figure beside its goal.
const goal = (label, value, limit, unit, met) => console.log(
  `${label.padEnd(36)} ${value.padStart(9)} ${unit.padEnd(3)} goal ${limit.padStart(7)} ${unit.padEnd(3)} ` +
  `${met ? 'met' : 'NOT MET'}`);
const floorTab = m(results.sounding, 'tab');
const floorGpu = m(results.sounding, 'gpu');
console.log('\ngoals');
goal('loaded for a run, uncompressed', (sizes.run.raw / 1000).toFixed(1), '< 400', 'KB', sizes.run.raw < 400000);
goal('loaded for a run, gzipped', (sizes.run.packed / 1000).toFixed(1), '< 190', 'KB', sizes.run.packed < 190000);
goal('tab, share of one core', m(p, 'tab').toFixed(1), `<= ${floorTab.toFixed(1)}`, '%', m(p, 'tab') <= floorTab);
goal('GPU process, share of one core', m(p, 'gpu').toFixed(1), `<= ${floorGpu.toFixed(1)}`, '%',
  m(p, 'gpu') <= floorGpu);
goal('click to first picture', m(p, 'firstFrame').toFixed(0), '<= 30', 'ms', m(p, 'firstFrame') <= 30);
goal('load to ready', m(p, 'ready').toFixed(0), '<= 70', 'ms', m(p, 'ready') <= 70);
console.log('(the share goals: the synthetic page with as much sound, measured beside the page)');
