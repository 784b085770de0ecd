// A paced run from the start click, as a person sees it: the typed lines,
// then the held picture, each exactly a frame of the native capture;
// Escape during the melt ends the run; run again, a key after the credits
// ends it normally.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import {
  assets, captureFrames, digest, installStageReader, readPng, runNative, scratchDirectory, siteInBrowser, waitForEnd,
} from './support.mjs';

const openStage = siteInBrowser();

function traceHas(page, ev) {
  return page.waitForFunction(
    (name) => window.morvo.trace.some((line) => JSON.parse(line).ev === name), ev,
    { timeout: 60000, polling: 100 });
}

test('a paced run shows the native frames, and ends by Escape or by a key after the credits', async () => {
  // The native capture up to the melt: each 320x200 frame by its digest.
  const capture = scratchDirectory();
  const trace = join(capture, 'trace.jsonl');
  const native = runNative(['--headless', '--dir', assets, '--start-time', '10:00:00', '--capture',
    capture, '--trace', trace, '--keys', '60:Enter']);
  assert.equal(native.status, 0);
  const events = readFileSync(trace, 'utf8').split('\n').filter((l) => l).map((l) => JSON.parse(l));
  const meltStart = events.find((e) => e.ev === 'block').t * 1000;
  const typedEnd = events.filter((e) => e.ev === 'print' && e.t < 9).pop().t * 1000;
  // A black screen is left out: the stage is black before the first frame
  // as well as while the screen is cleared.
  const black = digest(Buffer.alloc(320 * 200 * 3));
  const frames = new Map();
  for (const frame of captureFrames(capture)) {
    if (frame.ms >= meltStart) break;
    const png = readPng(frame.path);
    const rgb = digest(png.rgb);
    if (png.width === 320 && png.height === 200 && rgb !== black) frames.set(rgb, frame.ms);
  }
  const holdMs = Math.max(...frames.values());

  const page = await openStage('?trace&start-time=10:00:00');
  await installStageReader(page);
  await page.click('#stage');

  // Every picture the stage shows before the melt is one the capture has,
  // in the capture's order, up to the held one.
  const seen = [];
  for (;;) {
    const shown = await page.evaluate(() => window.readStage(320, 200));
    assert.ok(shown !== null, 'the stage shows the picture blown up by whole pixels');
    if (shown !== black) {
      assert.ok(frames.has(shown), `frame ${seen.length}: not a frame of the native capture`);
      const ms = frames.get(shown);
      if (seen.length === 0 || seen[seen.length - 1] !== ms) seen.push(ms);
      if (ms === holdMs) break;
    }
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
  assert.deepEqual(seen, [...seen].sort((a, b) => a - b), 'frames in the capture\'s order');
  assert.ok(seen.some((ms) => ms > 0 && ms < typedEnd), 'a frame while the lines were typed');
  assert.ok(seen.length >= 4, `${seen.length} distinct frames seen`);

  await traceHas(page, 'block');
  await page.keyboard.press('Escape');
  const escaped = await waitForEnd(page);
  assert.equal(escaped.exitCode, 0);
  const escapedTrace = await page.evaluate(() => window.morvo.trace.map((l) => JSON.parse(l)));
  assert.deepEqual(escapedTrace.filter((e) => e.ev === 'key').map((e) => e.key), [[27]]);
  assert.equal(escapedTrace.at(-1).reason, 'escape');
  assert.ok(escapedTrace.at(-2).t * 1000 > meltStart, 'the run ended after the melt began');

  await page.click('#again');
  await traceHas(page, 'mode');
  await page.waitForFunction(() => window.morvo.trace.some((l) => l.includes('"mode":"12h"')),
    null, { timeout: 60000, polling: 100 });
  await page.keyboard.press('x');
  const ended = await waitForEnd(page);
  assert.equal(ended.exitCode, 0);
  const endedTrace = await page.evaluate(() => window.morvo.trace.map((l) => JSON.parse(l)));
  assert.deepEqual(endedTrace.filter((e) => e.ev === 'key').map((e) => e.key), [[120]]);
  assert.equal(endedTrace.at(-1).reason, 'normal');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a key typed while the run rests reaches it at the next refresh, as while it runs', async () => {
  const page = await openStage('?trace&start-time=10:00:00');
  await page.click('#stage');
  // Where emulated time stands against the wall clock, read in the melt,
  // where the run changes at every frame and so takes a turn at each.
  await page.waitForFunction(() => window.morvo.state().stage === 'melt', null,
    { timeout: 60000, polling: 100 });
  const ahead = await page.evaluate(() => window.morvo.state().time - performance.now() / 1000);
  // Once the credits are all printed (31.3 s) the run waits for a key:
  // nothing changes, and the page rests between turns up to a second long.
  await page.waitForFunction(() => window.morvo.state().time > 32.5, null,
    { timeout: 60000, polling: 100 });
  await new Promise((resolve) => setTimeout(resolve, 1700));
  const pressed = await page.evaluate(() => performance.now() / 1000);
  await page.keyboard.press('Enter');
  await waitForEnd(page);
  const key = (await page.evaluate(() => window.morvo.trace)).map((line) => JSON.parse(line))
    .find((event) => event.ev === 'key');
  const late = key.t - (pressed + ahead);
  assert.ok(late > -0.1 && late < 0.15, `the key was typed ${late.toFixed(3)} s after it was pressed`);
  assert.deepEqual(page.errors, []);
  await page.close();
});
