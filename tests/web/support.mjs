// Shared pieces of the page's browser tests: the site served over HTTP, Debian's
// Chromium driven through playwright-core, and runs of the native binary to
// compare with.
import { spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { createReadStream, mkdtempSync, readFileSync, readdirSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';
import { inflateSync } from 'node:zlib';
import { after, before } from 'node:test';

import { chromium } from 'playwright-core';

// The site, the native binary and the shipped assets.
export const site = process.env.MORVO_SITE;
export const binary = process.env.MORVO_BINARY;
export const assets = process.env.MORVO_ASSETS;

function required(value, name) {
  if (!value) throw new Error(`${name} is not set`);
  return value;
}

const kTypes = {
  '.html': 'text/html',
  '.js': 'text/javascript',
  '.css': 'text/css',
  '.wasm': 'application/wasm',
};

// The site as a plain static server serves it.
export async function serveSite(root = site) {
  const server = createServer((request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname));
    const file = join(required(root, 'MORVO_SITE'), path === '/' ? 'index.html' : path);
    let size = -1;
    try {
      size = statSync(file).isFile() ? statSync(file).size : -1;
    } catch {
      size = -1;
    }
    if (!file.startsWith(root) || size < 0) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, {
      'Content-Type': kTypes[extname(file)] || 'application/octet-stream',
      'Content-Length': size,
    });
    createReadStream(file).pipe(response);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

export async function launchBrowser() {
  return chromium.launch({
    executablePath: process.env.MORVO_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--autoplay-policy=no-user-gesture-required'],
  });
}

// The height of the controls under the stage (page.css): a viewport this
// much taller than 1600x1200 gives a stage of 1600x1200, where the picture
// is blown up by whole pixels.
export const kControlsHeight = 32;
export const kWholePixelViewport = { width: 1600, height: 1200 + kControlsHeight };

// Opens the page at `query` and waits until it is ready for the start
// gesture (or has refused its address).
// `device` adds to the browser page's options (a touch screen, say).
export async function openPage(browser, server, query, viewport = kWholePixelViewport, device = {}) {
  const page = await browser.newPage({ viewport, deviceScaleFactor: 1, ...device });
  const errors = [];
  page.on('pageerror', (error) => errors.push(error));
  await page.goto(server.url + query);
  await page.waitForFunction(() => ['ready', 'refused'].includes(window.morvo && window.morvo.phase));
  page.errors = errors;
  return page;
}

// The site served and a browser started for the tests of one file, both
// stopped after them. Returns the opener of a page in that browser, with
// `openPage`'s query and viewport.
export function siteInBrowser() {
  const shared = {};
  before(async () => {
    shared.server = await serveSite();
    shared.browser = await launchBrowser();
  });
  after(async () => {
    await shared.browser.close();
    await shared.server.close();
  });
  return (query, viewport, device) => openPage(shared.browser, shared.server, query, viewport, device);
}

// Drops a file of these bytes onto the stage, as a person drags one there.
export async function dropOnStage(page, name, bytes) {
  const transfer = await page.evaluateHandle(([fileName, content]) => {
    const data = new DataTransfer();
    data.items.add(new File([new Uint8Array(content)], fileName));
    return data;
  }, [name, [...bytes]]);
  await page.dispatchEvent('#stage', 'drop', { dataTransfer: transfer });
}

// The native run's trace as events and its capture's 320x200 frames, for
// the picture at any emulated time.
export function nativeRun(args) {
  const capture = scratchDirectory();
  const trace = join(capture, 'trace.jsonl');
  const run = runNative(['--headless', '--dir', required(assets, 'MORVO_ASSETS'), '--capture', capture,
    '--trace', trace, ...args]);
  const lines = readFileSync(trace, 'utf8').split('\n').filter((line) => line);
  const frames = captureFrames(capture).map((frame) => {
    const png = readPng(frame.path);
    return { ms: frame.ms, width: png.width, height: png.height, rgb: digest(png.rgb) };
  });
  return { status: run.status, lines, events: lines.map((line) => JSON.parse(line)), frames };
}

// The digest of the picture the native capture shows at emulated second
// `seconds`: its last frame up to then.
export function frameAt(frames, seconds) {
  const ms = Math.floor(seconds * 1000);
  return frames.filter((frame) => frame.ms <= ms).at(-1);
}

// The page's trace is the native trace as far as the run went: a prefix of
// it, which lacks only events still under way at `seconds` (a fold of port
// reads still open, a melt step not yet done).
export function assertTracePrefix(assert, pageTrace, native, seconds) {
  for (let i = 0; i < pageTrace.length; ++i) assert.equal(pageTrace[i], native.lines[i], `line ${i + 1}`);
  const next = native.events[pageTrace.length];
  if (next) {
    assert.ok(next.ev === 'in' || next.t > seconds - kUnderWay_s,
      `line ${pageTrace.length + 1} (${next.ev} at ${next.t} s) is missing at ${seconds} s`);
  }
}
const kUnderWay_s = 0.1;

export async function waitForEnd(page, timeout = 120000) {
  await page.waitForFunction(() => window.morvo.phase === 'ended', null, { timeout, polling: 100 });
  return page.evaluate(() => ({ exitCode: window.morvo.exitCode, messages: window.morvo.messages }));
}

// A native run without a BLASTER in its environment, as the page has none.
export function runNative(args) {
  const run = spawnSync(required(binary, 'MORVO_BINARY'), args, { env: { PATH: '/usr/bin:/bin' }, encoding: 'utf8' });
  return { status: run.status, stderr: run.stderr, stdout: run.stdout };
}

export function scratchDirectory() {
  return mkdtempSync(join(tmpdir(), 'morvo-page-'));
}

// The sample bytes of a WAV file's data chunk, and its rate.
export function wavData(path) {
  const file = readFileSync(path);
  let at = 12;
  let rate = 0;
  while (at + 8 <= file.length) {
    const id = file.toString('latin1', at, at + 4);
    const size = file.readUInt32LE(at + 4);
    if (id === 'fmt ') rate = file.readUInt32LE(at + 12);
    if (id === 'data') return { rate, bytes: file.subarray(at + 8, at + 8 + size) };
    at += 8 + size + (size & 1);
  }
  throw new Error(`${path}: no data chunk`);
}

// The RGB pixels of a PNG as the native capture writes it: 8-bit palette
// (its frames) or 8-bit RGB, not interlaced.
export function readPng(path) {
  const file = readFileSync(path);
  let at = 8;
  let width = 0;
  let height = 0;
  let palette = null;
  let samples = 0;
  const compressed = [];
  while (at + 8 <= file.length) {
    const size = file.readUInt32BE(at);
    const type = file.toString('latin1', at + 4, at + 8);
    const data = file.subarray(at + 8, at + 8 + size);
    if (type === 'IHDR') {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      samples = data[9] === 3 ? 1 : data[9] === 2 ? 3 : 0;
      if (data[8] !== 8 || samples === 0 || data[12] !== 0) {
        throw new Error(`${path}: not an 8-bit palette or RGB picture`);
      }
    }
    if (type === 'PLTE') palette = data;
    if (type === 'IDAT') compressed.push(data);
    at += 12 + size;
  }
  if (samples === 1 && !palette) throw new Error(`${path}: no palette`);
  const raw = inflateSync(Buffer.concat(compressed));
  const stride = width * samples;
  const pixels = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const left = x >= samples ? pixels[y * stride + x - samples] : 0;
      const up = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const upLeft = x >= samples && y > 0 ? pixels[(y - 1) * stride + x - samples] : 0;
      let predicted = 0;
      if (filter === 1) predicted = left;
      else if (filter === 2) predicted = up;
      else if (filter === 3) predicted = (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - upLeft;
        const pa = Math.abs(p - left);
        const pb = Math.abs(p - up);
        const pc = Math.abs(p - upLeft);
        predicted = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
      }
      pixels[y * stride + x] = (line[x] + predicted) & 0xFF;
    }
  }
  if (samples === 3) return { width, height, rgb: pixels };
  const rgb = Buffer.alloc(width * height * 3);
  for (let i = 0; i < width * height; ++i) {
    const entry = pixels[i] * 3;
    if (entry + 3 > palette.length) throw new Error(`${path}: index ${pixels[i]} outside the palette`);
    palette.copy(rgb, i * 3, entry, entry + 3);
  }
  return { width, height, rgb };
}

// A capture's frames in time order, each with its emulated time in ms: the
// N-th later frame of a millisecond is TTTTTTTTthenN.png, or TTTTTTTT-N.png
// in captures made before names sorted by time.
export function captureFrames(directory) {
  return readdirSync(join(directory, 'frames'))
    .filter((name) => name.endsWith('.png'))
    .map((name) => ({
      ms: Number.parseInt(name, 10),
      later: Number.parseInt(name.slice(8).replace(/^(then|-)/, ''), 10) || 0,
      path: join(directory, 'frames', name),
    }))
    .sort((a, b) => a.ms - b.ms || a.later - b.later)
    .map(({ ms, path }) => ({ ms, path }));
}

export function digest(bytes) {
  return createHash('sha1').update(bytes).digest('hex');
}

// Installs in the page a reader of the stage: the digest of the picture at
// its native size when the stage shows it blown up by whole pixels (each
// block of stage pixels one colour); null when it shows anything else.
export async function installStageReader(page) {
  await page.evaluate(() => {
    window.readStage = async (width, height) => {
      const screen = document.getElementById('screen');
      // Shown at the size it holds: no filtering on the way to the stage.
      const shown = screen.getBoundingClientRect();
      if (shown.width * devicePixelRatio !== screen.width ||
          shown.height * devicePixelRatio !== screen.height) {
        return null;
      }
      const scaleX = screen.width / width;
      const scaleY = screen.height / height;
      if (!Number.isInteger(scaleX) || !Number.isInteger(scaleY)) return null;
      const pixels = screen.getContext('2d').getImageData(0, 0, screen.width, screen.height).data;
      const rgb = new Uint8Array(width * height * 3);
      for (let y = 0; y < height; ++y) {
        for (let x = 0; x < width; ++x) {
          const first = ((y * scaleY) * screen.width + x * scaleX) * 4;
          for (let dy = 0; dy < scaleY; ++dy) {
            for (let dx = 0; dx < scaleX; ++dx) {
              const at = ((y * scaleY + dy) * screen.width + x * scaleX + dx) * 4;
              if (pixels[at] !== pixels[first] || pixels[at + 1] !== pixels[first + 1] ||
                  pixels[at + 2] !== pixels[first + 2]) {
                return null;
              }
            }
          }
          rgb.set(pixels.subarray(first, first + 3), (y * width + x) * 3);
        }
      }
      const hash = await crypto.subtle.digest('SHA-1', rgb);
      return [...new Uint8Array(hash)].map((b) => b.toString(16).padStart(2, '0')).join('');
    };
  });
}
