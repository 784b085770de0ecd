// The sound of a paced run reaches Web Audio as exactly the card's bytes at
// the card's rate, each piece scheduled right where the one before it ends.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { test } from 'node:test';

import { assets, runNative, scratchDirectory, siteInBrowser, wavData } from './support.mjs';

const openStage = siteInBrowser();

test('the page plays the card\'s bytes at its rate without a gap', async () => {
  const capture = scratchDirectory();
  const native = runNative(['--headless', '--dir', assets, '--start-time', '10:00:00', '--capture',
    capture, '--keys', '60:Enter']);
  assert.equal(native.status, 0);
  const played = wavData(join(capture, 'audio.wav'));
  const shipped = wavData(join(assets, 'brox.wav'));
  assert.ok(played.bytes.equals(shipped.bytes), 'the card played the WAV\'s data bytes');

  const page = await openStage('?trace&start-time=10:00:00');
  await page.evaluate(() => {
    window.taps = [];
    window.morvo.audioTap = (piece) => window.taps.push({ ...piece, bytes: [...piece.bytes] });
  });
  await page.click('#stage');
  // The melt begins well after the sound has ended.
  await page.waitForFunction(() => window.morvo.trace.some((l) => l.includes('"ev":"block"')),
    null, { timeout: 60000, polling: 200 });
  const taps = await page.evaluate(() => window.taps);
  await page.close();

  assert.ok(taps.length > 10, `${taps.length} pieces`);
  for (const piece of taps) {
    assert.equal(piece.rate, played.rate);
    assert.equal(piece.channels, 1);
    assert.equal(piece.stretchStart, taps[0].stretchStart, 'one stretch: the sound never ran dry');
  }
  for (let i = 1; i < taps.length; ++i) {
    const end = taps[i - 1].when + taps[i - 1].bytes.length / played.rate;
    assert.ok(Math.abs(taps[i].when - end) < 1e-9, `piece ${i} starts where piece ${i - 1} ends`);
  }
  const bytes = Buffer.from(taps.flatMap((piece) => piece.bytes));
  assert.equal(bytes.length, played.bytes.length);
  assert.ok(bytes.equals(played.bytes), 'the card\'s bytes, in order');
});

test('a pause in the sound goes on at the next byte, none lost or doubled', async () => {
  const capture = scratchDirectory();
  runNative(['--headless', '--dir', assets, '--start-time', '10:00:00', '--capture', capture,
    '--keys', '60:Enter']);
  const played = wavData(join(capture, 'audio.wav'));

  const page = await openStage('?trace&start-time=10:00:00');
  await page.evaluate(() => {
    window.taps = [];
    window.morvo.audioTap = (piece) => window.taps.push({ ...piece, bytes: [...piece.bytes] });
  });
  await page.click('#stage');
  await page.waitForFunction(() => window.taps.length > 5, null, { timeout: 60000, polling: 50 });
  await page.evaluate(() => window.morvo.pause());
  const during = await page.evaluate(() => window.taps.length);
  await new Promise((resolve) => setTimeout(resolve, 700));
  assert.equal(await page.evaluate(() => window.taps.length), during, 'nothing comes while paused');
  await page.evaluate(() => window.morvo.resume());
  await page.waitForFunction(() => window.morvo.trace.some((l) => l.includes('"ev":"block"')),
    null, { timeout: 60000, polling: 200 });
  const taps = await page.evaluate(() => window.taps);
  await page.close();

  for (let i = 1; i < taps.length; ++i) {
    const end = taps[i - 1].when + taps[i - 1].bytes.length / played.rate;
    assert.ok(Math.abs(taps[i].when - end) < 1e-9, `piece ${i} starts where piece ${i - 1} ends`);
  }
  const bytes = Buffer.from(taps.flatMap((piece) => piece.bytes));
  assert.ok(bytes.equals(played.bytes), 'the card\'s bytes, in order, each once');
});
