// A picture or sound dropped on the page is checked at once, before the
// start, with the native program's checks; one the presentation would
// refuse is offered a conversion, whose file is byte for byte the one
// `morvo convert-picture` or `convert-sound` makes of the same input, and
// which the run then shows or plays as a file made by hand.
import assert from 'node:assert/strict';
import { copyFileSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { deflateSync } from 'node:zlib';

import {
  assets, captureFrames, digest, dropOnStage, frameAt, installStageReader, readPng, runNative, scratchDirectory,
  siteInBrowser, waitForEnd, wavData,
} from './support.mjs';

const openStage = siteInBrowser();

const kAcceptedPictures = 'GIF87a, one image, no local colour map, 320x200 shown';
const kAcceptedSounds = '8-bit PCM WAV with the data chunk after the format chunk';

// A small deterministic generator, so that the fixtures are the same on
// every run.
function generator(seed) {
  let state = seed;
  return () => {
    state = (state * 1103515245 + 12345) % 2147483648;
    return state / 2147483648;
  };
}

function crc32(bytes) {
  let crc = 0xFFFFFFFF;
  for (const byte of bytes) {
    crc ^= byte;
    for (let k = 0; k < 8; ++k) crc = (crc >>> 1) ^ (0xEDB88320 & -(crc & 1));
  }
  return (crc ^ 0xFFFFFFFF) >>> 0;
}

function pngChunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'latin1');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}

// An opaque 8-bit RGB PNG of smooth shading and noise: far more than 256
// colours, and a shape other than the screen's, so that the picture is
// fitted between bars and its colours chosen.
function shadedPng(width, height) {
  const random = generator(7);
  const raw = Buffer.alloc((width * 3 + 1) * height);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const at = y * (width * 3 + 1) + 1 + x * 3;
      const noise = Math.floor(random() * 24);
      raw[at] = Math.min(255, Math.floor(255 * x / width) + noise);
      raw[at + 1] = Math.min(255, Math.floor(255 * y / height) + noise);
      raw[at + 2] = Math.min(255, Math.floor(128 + 127 * Math.sin(x / 9) * Math.cos(y / 7)));
    }
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8);
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A]), pngChunk('IHDR', header),
    pngChunk('IDAT', deflateSync(raw)), pngChunk('IEND', Buffer.alloc(0))]);
}

// The shipped picture under a GIF89a header: the format of almost every
// GIF today, which the presentation refuses and a browser decodes.
function gif89aPicture() {
  const file = Buffer.from(readFileSync(join(assets, 'vok^49.gif')));
  file.write('GIF89a', 0, 'latin1');
  return file;
}

// A 16-bit PCM WAV of two tones and a little noise.
function toneWav(rate, channels, seconds) {
  const random = generator(11);
  const frames = Math.round(rate * seconds);
  const data = Buffer.alloc(frames * channels * 2);
  for (let i = 0; i < frames; ++i) {
    for (let c = 0; c < channels; ++c) {
      const tone = 0.4 * Math.sin(2 * Math.PI * (440 + 220 * c) * i / rate) +
        0.2 * Math.sin(2 * Math.PI * 1250 * i / rate) + 0.05 * (random() - 0.5);
      data.writeInt16LE(Math.round(tone * 32767), (i * channels + c) * 2);
    }
  }
  const header = Buffer.alloc(44);
  header.write('RIFF', 0, 'latin1');
  header.writeUInt32LE(36 + data.length, 4);
  header.write('WAVEfmt ', 8, 'latin1');
  header.writeUInt32LE(16, 16);
  header.writeUInt16LE(1, 20);
  header.writeUInt16LE(channels, 22);
  header.writeUInt32LE(rate, 24);
  header.writeUInt32LE(rate * channels * 2, 28);
  header.writeUInt16LE(channels * 2, 32);
  header.writeUInt16LE(16, 34);
  header.write('data', 36, 'latin1');
  header.writeUInt32LE(data.length, 40);
  return Buffer.concat([header, data]);
}

// A G.711 mu-law WAV: a sound the page's module does not read itself, so
// that the browser decodes it.
function muLawWav(rate, seconds) {
  const frames = Math.round(rate * seconds);
  const data = Buffer.alloc(frames);
  for (let i = 0; i < frames; ++i) {
    let sample = Math.round(20000 * Math.sin(2 * Math.PI * 440 * i / rate));
    const sign = sample < 0 ? 0x80 : 0;
    sample = Math.min(32635, Math.abs(sample)) + 0x84;
    let exponent = 7;
    for (let mask = 0x4000; (sample & mask) === 0 && exponent > 0; mask >>= 1) --exponent;
    data[i] = ~(sign | (exponent << 4) | ((sample >> (exponent + 3)) & 0x0F)) & 0xFF;
  }
  const header = Buffer.alloc(44);
  header.write('RIFF', 0, 'latin1');
  header.writeUInt32LE(36 + data.length, 4);
  header.write('WAVEfmt ', 8, 'latin1');
  header.writeUInt32LE(16, 16);
  header.writeUInt16LE(7, 20);
  header.writeUInt16LE(1, 22);
  header.writeUInt32LE(rate, 24);
  header.writeUInt32LE(rate, 28);
  header.writeUInt16LE(1, 32);
  header.writeUInt16LE(8, 34);
  header.write('data', 36, 'latin1');
  header.writeUInt32LE(data.length, 40);
  return Buffer.concat([header, data]);
}

// Converts the offered file named `name` on the page and gives the bytes
// of its download link.
async function convertOnPage(page, name, dither = false) {
  const offer = page.locator('.convert-offer', { hasText: name });
  if (dither) await offer.locator('input[type=checkbox]').check();
  await offer.locator('button').click();
  const link = offer.locator('.convert-download');
  await link.waitFor({ timeout: 60000 });
  const bytes = await link.evaluate(async (a) => [...new Uint8Array(await (await fetch(a.href)).arrayBuffer())]);
  return { bytes: Buffer.from(bytes), download: await link.getAttribute('download'), line: await offer.textContent() };
}

// The native command's file made of `input`, and where it wrote it.
function writeAndConvert(name, input, options = []) {
  const directory = scratchDirectory();
  writeFileSync(join(directory, name), input);
  const picture = /\.(gif|png)$/.test(name);
  const out = join(directory, picture ? 'out.gif' : 'out.wav');
  const run = runNative([picture ? 'convert-picture' : 'convert-sound', ...options, join(directory, name), out]);
  assert.equal(run.status, 0, run.stderr);
  return out;
}

function convertNatively(name, input, options = []) {
  return readFileSync(writeAndConvert(name, input, options));
}

function dataDirectory(files) {
  const directory = scratchDirectory();
  for (const [name, bytes] of Object.entries(files)) writeFileSync(join(directory, name), bytes);
  for (const name of ['brox.wav', 'vok^49.gif']) {
    if (!files[name]) copyFileSync(join(assets, name), join(directory, name));
  }
  return directory;
}

const kCases = [
  {
    name: 'a GIF89a picture', file: 'mine.gif', input: gif89aPicture, target: 'vok^49.gif',
    accepted: kAcceptedPictures, reason: 'GIF87a',
  },
  {
    name: 'a PNG of many colours', file: 'shaded.png', input: () => shadedPng(200, 100),
    target: 'vok^49.gif', accepted: kAcceptedPictures, reason: 'PNG',
  },
  {
    name: 'a PNG of many colours, dithered', file: 'shaded.png', input: () => shadedPng(200, 100), dither: true,
    target: 'vok^49.gif', accepted: kAcceptedPictures, reason: 'PNG',
  },
  {
    name: 'a 16-bit stereo WAV at 44.1 kHz', file: 'tone.wav', input: () => toneWav(44100, 2, 0.4),
    target: 'brox.wav', accepted: kAcceptedSounds, reason: '16 bits',
  },
  {
    name: 'a 16-bit mono WAV at 48 kHz', file: 'tone48.wav', input: () => toneWav(48000, 1, 0.3),
    target: 'brox.wav', accepted: kAcceptedSounds, reason: '16 bits',
  },
];

for (const c of kCases) {
  test(`${c.name} is explained before the start and converted as the native command does`, async () => {
    const input = c.input();
    const native = convertNatively(c.file, input, c.dither ? ['--dither'] : []);

    const page = await openStage('?free&trace&start-time=10:00:00&keys=60:Enter');
    await dropOnStage(page, c.file, input);
    const offer = page.locator('.convert-offer', { hasText: c.file });
    await offer.waitFor();
    const explained = await offer.textContent();
    assert.ok(explained.includes(c.accepted), explained);
    assert.ok(explained.includes(c.reason), explained);
    assert.equal(await page.evaluate(() => window.morvo.phase), 'ready', 'explained before the start');

    const made = await convertOnPage(page, c.file, c.dither);
    assert.equal(made.download, c.target);
    assert.ok(made.bytes.equals(native), `the page's ${c.target} (${made.bytes.length} bytes) is the native ` +
      `command's (${native.length} bytes)`);
    assert.ok((await page.textContent('#notice-detail')).includes(`${c.target}: ${c.file}, converted`));

    // The run takes the converted file as one made by hand: the page's
    // trace is the native run's with that file.
    const trace = join(scratchDirectory(), 'trace.jsonl');
    const run = runNative(['--headless', '--dir', dataDirectory({ [c.target]: native }), '--start-time', '10:00:00',
      '--trace', trace, '--keys', '60:Enter']);
    assert.equal(run.status, 0, run.stderr);
    await page.click('#stage');
    const ended = await waitForEnd(page);
    assert.equal(ended.exitCode, 0, ended.messages.join('\n'));
    const lines = readFileSync(trace, 'utf8').split('\n').filter((line) => line);
    assert.deepEqual(await page.evaluate(() => window.morvo.trace), lines);
    assert.deepEqual(page.errors, []);
    await page.close();
  });
}

test('the conversions are fetched only when a conversion is asked for', async () => {
  const page = await openStage('?free&start-time=10:00:00');
  const asked = [];
  page.on('request', (request) => asked.push(new URL(request.url()).pathname));
  const fetched = (name) => asked.some((path) => path.endsWith(name));
  await dropOnStage(page, 'shipped.gif', readFileSync(join(assets, 'vok^49.gif')));
  await page.waitForFunction(() => document.getElementById('notice-detail').textContent.includes('shipped.gif'));
  assert.ok(!fetched('page_convert.js'), 'a file the presentation takes needs no offer');
  await dropOnStage(page, 'mine.gif', gif89aPicture());
  await page.locator('.convert-offer', { hasText: 'mine.gif' }).waitFor();
  assert.ok(fetched('page_convert.js'));
  assert.ok(!fetched('/convert.js') && !fetched('/convert.wasm'), 'an offer alone fetches no module');
  await convertOnPage(page, 'mine.gif');
  assert.ok(fetched('/convert.js') && fetched('/convert.wasm'));
  await page.close();
});

test('a file the presentation takes as it is is offered nothing; one it takes otherwise, a conversion', async () => {
  // The shipped picture moved 8 pixels down: shown, but not where one
  // would think.
  const moved = Buffer.from(readFileSync(join(assets, 'vok^49.gif')));
  const image = moved.indexOf(0x2C, 13 + 3 * 256);
  moved.writeUInt16LE(8, image + 3);
  const page = await openStage('?free&start-time=10:00:00');
  await dropOnStage(page, 'shipped.wav', readFileSync(join(assets, 'brox.wav')));
  await page.waitForFunction(() => document.getElementById('notice-detail').textContent.includes('shipped.wav'));
  assert.equal(await page.locator('.convert-offer').count(), 0);
  await dropOnStage(page, 'moved.gif', moved);
  const offer = page.locator('.convert-offer', { hasText: 'moved.gif' });
  await offer.waitFor();
  const said = await offer.textContent();
  assert.ok(said.includes('moved.gif is shown, but its image is 320x200 at (0, 8)'), said);
  assert.equal(await page.locator('.convert-offer').count(), 1);
  await page.close();
});

test('files chosen with "choose files" are taken as dropped ones, a picture known by its type', async () => {
  const sound = toneWav(22050, 1, 0.1);
  const native = runNative(['--headless', '--dir', dataDirectory({ 'brox.wav': sound }), '--start-time', '10:00:00']);
  const page = await openStage('?free&start-time=10:00:00');
  assert.ok(await page.isVisible('#choose'));
  await page.setInputFiles('#choose-files', [
    { name: 'photo', mimeType: 'image/png', buffer: shadedPng(40, 30) },
    { name: 'tone.wav', mimeType: 'audio/wav', buffer: sound },
  ]);
  for (const [name, reason] of [['photo', 'it is a PNG picture'], ['tone.wav', 'its samples have 16 bits, not 8']]) {
    const offer = page.locator('.convert-offer', { hasText: name });
    await offer.waitFor();
    assert.ok((await offer.textContent()).includes(reason), await offer.textContent());
  }
  assert.ok((await page.textContent('#notice-detail')).includes('brox.wav: tone.wav'));
  // Not converted, the chosen WAV is refused by the run as natively.
  await page.click('#stage');
  assert.equal((await waitForEnd(page)).exitCode, native.status);
  assert.equal(await page.textContent('#notice-detail'), native.stderr.trim());
  await page.close();
});

test('a sound only the browser decodes is converted within a step of the native command', async () => {
  // At the rate the page decodes at, so that only the decoders' sample
  // values may differ, not their resampling.
  const input = muLawWav(44100, 0.3);
  const native = wavData(writeAndConvert('mulaw.wav', input));
  const page = await openStage('?free&start-time=10:00:00');
  await dropOnStage(page, 'mulaw.wav', input);
  const offer = page.locator('.convert-offer', { hasText: 'mulaw.wav' });
  await offer.waitFor();
  const said = await offer.textContent();
  assert.ok(said.includes('is played, but its format tag is 7, not PCM'), said);
  const made = await convertOnPage(page, 'mulaw.wav');
  await page.close();
  const directory = scratchDirectory();
  writeFileSync(join(directory, 'brox.wav'), made.bytes);
  const converted = wavData(join(directory, 'brox.wav'));
  assert.equal(converted.rate, 11025);
  assert.equal(converted.bytes.length, native.bytes.length);
  let worst = 0;
  for (let i = 0; i < native.bytes.length; ++i) worst = Math.max(worst, Math.abs(converted.bytes[i] - native.bytes[i]));
  assert.ok(worst <= 1, `a sample ${worst} steps from the native command's`);
});

test('a file the browser cannot decode is said so', async () => {
  const page = await openStage('?free&start-time=10:00:00');
  const cases = [
    { file: 'noise.png', bytes: Buffer.from('\x89PNG\r\n\x1a\nnot really', 'latin1'), kind: 'picture' },
    { file: 'noise.wav', bytes: Buffer.from('RIFF\x04\x00\x00\x00WAVEjunk', 'latin1'), kind: 'sound' },
  ];
  for (const { file, bytes, kind } of cases) {
    await dropOnStage(page, file, bytes);
    const offer = page.locator('.convert-offer', { hasText: file });
    await offer.locator('button').click();
    await page.waitForFunction((name) => [...document.querySelectorAll('.convert-offer')]
      .some((line) => line.textContent.includes(`${name} could not be converted`)), file);
    assert.ok((await offer.textContent()).includes(`decodes no ${kind}`), await offer.textContent());
  }
  // The dropped WAV stays for the run, which refuses it as the presentation does.
  assert.ok((await page.textContent('#notice-detail')).includes('brox.wav: noise.wav'));
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('converted files play with their own frame and bytes in a paced run', async () => {
  const picture = shadedPng(200, 100);
  const sound = toneWav(44100, 2, 0.4);
  const gif = convertNatively('shaded.png', picture);
  const wav = convertNatively('tone.wav', sound);
  const capture = scratchDirectory();
  const trace = join(capture, 'trace.jsonl');
  const native = runNative(['--headless', '--dir', dataDirectory({ 'vok^49.gif': gif, 'brox.wav': wav }),
    '--start-time', '10:00:00', '--capture', capture, '--trace', trace, '--keys', '60:Enter']);
  assert.equal(native.status, 0, native.stderr);
  const played = wavData(join(capture, 'audio.wav'));
  const events = readFileSync(trace, 'utf8').split('\n').filter((l) => l).map((l) => JSON.parse(l));
  const held = events.find((e) => e.ev === 'block').t - 0.5;
  const frames = captureFrames(capture).map((frame) => ({ ms: frame.ms, rgb: digest(readPng(frame.path).rgb) }));

  const page = await openStage('?trace&start-time=10:00:00');
  await installStageReader(page);
  await page.evaluate(() => {
    window.taps = [];
    window.morvo.audioTap = (piece) => window.taps.push(...piece.bytes);
  });
  await dropOnStage(page, 'shaded.png', picture);
  await dropOnStage(page, 'tone.wav', sound);
  const madePicture = await convertOnPage(page, 'shaded.png');
  const madeSound = await convertOnPage(page, 'tone.wav');
  assert.ok(madePicture.bytes.equals(gif) && madeSound.bytes.equals(wav));
  await page.click('#stage');
  await page.waitForFunction(() => window.morvo.trace.some((l) => l.includes('"ev":"block"')),
    null, { timeout: 60000, polling: 200 });
  const taps = Buffer.from(await page.evaluate(() => window.taps));
  assert.ok(taps.equals(played.bytes), 'the native card\'s bytes');
  assert.ok(taps.equals(Buffer.from(wav.subarray(44, 44 + wav.readUInt32LE(40)))), 'the converted file\'s bytes');

  await page.evaluate(() => window.morvo.pause());
  assert.ok(await page.evaluate((t) => window.morvo.seek(t), held));
  const shown = frameAt(frames, held).rgb;
  assert.notEqual(shown, digest(Buffer.alloc(320 * 200 * 3)), 'the native run shows the picture then');
  assert.equal(await page.evaluate(() => window.readStage(320, 200)), shown);
  assert.deepEqual(page.errors, []);
  await page.close();
});
