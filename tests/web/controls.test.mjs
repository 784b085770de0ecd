// The page's controls through window.morvo: pause stops emulated time,
// step goes one display refresh further, a seek either way shows the
// uninterrupted run's picture at that time with its trace up to there,
// mute leaves the card and the trace alone, and Space outside the stage
// pauses and resumes.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import {
  assertTracePrefix, frameAt, installStageReader, kWholePixelViewport, nativeRun, siteInBrowser, waitForEnd,
} from './support.mjs';

const openStage = siteInBrowser();
// One display refresh is about 1/70 s: a step goes less than two.
const kRefresh_s = 1 / 70;
const kLessThanTwo_s = 1.5 * kRefresh_s;

const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function look(page) {
  return page.evaluate(async () => ({
    state: window.morvo.state(),
    trace: window.morvo.trace,
    shown: await window.readStage(320, 200),
  }));
}

// The native run to compare with, and the page's traced run of the same
// start, going and past its first second.
async function runningPastOneSecond() {
  const native = nativeRun(['--start-time', '10:00:00', '--keys', '60:Enter']);
  assert.equal(native.status, 0);
  const page = await openStage('?trace&start-time=10:00:00');
  await installStageReader(page);
  await page.click('#stage');
  await page.waitForFunction(() => window.morvo.state().time > 1, null, { timeout: 30000 });
  return { native, page };
}

function assertAsNative(native, seen, label) {
  const frame = frameAt(native.frames, seen.state.time);
  assert.equal(frame.width, 320, label);
  assert.equal(seen.shown, frame.rgb, `${label}: the native frame at ${seen.state.time} s`);
  assertTracePrefix(assert, seen.trace, native, seen.state.time);
}

test('pause, step and seek show the uninterrupted run at each time', async () => {
  const { native, page } = await runningPastOneSecond();

  await page.evaluate(() => window.morvo.pause());
  const paused = await look(page);
  assert.equal(paused.state.paused, true);
  await wait(500);
  const later = await look(page);
  assert.equal(later.state.time, paused.state.time, 'emulated time stands while paused');
  assertAsNative(native, later, 'paused');

  await page.evaluate(() => window.morvo.step());
  const stepped = await look(page);
  const gone = stepped.state.time - later.state.time;
  assert.ok(gone > 0 && gone < kLessThanTwo_s, `a step went ${gone} s`);
  assert.equal(stepped.state.paused, true);
  assertAsNative(native, stepped, 'stepped');

  for (const [target, stage] of [[21.3, 'melt'], [16.5, 'picture'], [20.5, 'melt'], [2, 'text']]) {
    assert.equal(await page.evaluate((t) => window.morvo.seek(t), target), true);
    const seen = await look(page);
    assert.ok(seen.state.time >= target && seen.state.time < target + kLessThanTwo_s,
      `seek to ${target} reached ${seen.state.time}`);
    assert.equal(seen.state.stage, stage);
    assert.equal(seen.state.paused, true, 'a seek keeps the pause');
    assertAsNative(native, seen, `at ${target} s`);
  }

  await page.evaluate(() => window.morvo.resume());
  await page.waitForFunction(() => window.morvo.state().time > 2.3, null, { timeout: 10000 });
  await page.evaluate(() => window.morvo.pause());
  assertAsNative(native, await look(page), 'resumed');
  assert.deepEqual(page.errors, []);
  await page.close();
});

// The stage draws only the rows of a picture that changed: a stage that
// changed size, and so has new canvases, shows the whole picture again,
// here while the picture is held and nothing else would draw it.
test('a stage that changed size shows the whole picture, then the changes after it', async () => {
  const { native, page } = await runningPastOneSecond();
  assert.equal(await page.evaluate(() => window.morvo.seek(16.5)), true);
  for (const [viewport, shown] of [[{ width: 960, height: 720 }, 917], [kWholePixelViewport, 1600]]) {
    await page.setViewportSize(viewport);
    await page.waitForFunction((width) => document.getElementById('screen').getBoundingClientRect().width === width,
      shown, { timeout: 10000 });
  }
  await page.evaluate(() => window.morvo.pause());
  const held = await look(page);
  assert.equal(held.state.stage, 'picture');
  assertAsNative(native, held, 'drawn again');
  assert.equal(await page.evaluate(() => window.morvo.seek(21.3)), true);
  await page.evaluate(() => window.morvo.step());
  assertAsNative(native, await look(page), 'stepped in the melt');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a stage that changed size shows the whole picture, paused, stepped and running', async () => {
  const { native, page } = await runningPastOneSecond();
  await page.evaluate(() => window.morvo.pause());
  assert.equal(await page.evaluate(() => window.morvo.seek(21.3)), true);
  for (const viewport of [{ width: 960, height: 720 }, kWholePixelViewport]) {
    await page.setViewportSize(viewport);
    await page.waitForFunction((width) => document.getElementById('screen').getBoundingClientRect().width === width,
      viewport.width === 960 ? 917 : 1600, { timeout: 10000 });
  }
  assertAsNative(native, await look(page), 'drawn again');
  await page.evaluate(() => window.morvo.step());
  assertAsNative(native, await look(page), 'stepped after');
  await page.evaluate(() => window.morvo.resume());
  await page.waitForFunction(() => window.morvo.state().time > 22, null, { timeout: 10000 });
  await page.evaluate(() => window.morvo.pause());
  assertAsNative(native, await look(page), 'running after');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('mute keeps the card playing and the trace going; Space outside the stage pauses', async () => {
  const page = await openStage('?trace&start-time=10:00:00');
  await page.evaluate(() => {
    window.pieces = 0;
    window.morvo.audioTap = () => ++window.pieces;
  });
  await page.click('#stage');
  const first = await page.evaluate(() => window.morvo.state());
  assert.deepEqual(Object.keys(first).sort(), ['ended', 'muted', 'paused', 'stage', 'time']);
  assert.deepEqual([first.paused, first.muted, first.ended], [false, false, false]);
  await page.evaluate(() => window.morvo.mute(true));
  assert.equal(await page.evaluate(() => window.morvo.state().muted), true);
  assert.equal(await page.textContent('#mute'), 'unmute');
  await page.waitForFunction(() => window.pieces > 5, null, { timeout: 30000 });
  const lines = await page.evaluate(() => window.morvo.trace.length);
  await wait(300);
  assert.ok(await page.evaluate(() => window.morvo.trace.length) > lines, 'the trace goes on');

  await page.focus('#scrubber');
  await page.keyboard.press(' ');
  assert.equal(await page.evaluate(() => window.morvo.state().paused), true);
  assert.equal(await page.textContent('#pause'), 'resume');
  const time = await page.evaluate(() => window.morvo.state().time);
  await wait(300);
  assert.equal(await page.evaluate(() => window.morvo.state().time), time);
  await page.keyboard.press(' ');
  assert.equal(await page.evaluate(() => window.morvo.state().paused), false);
  await page.click('#pause');
  assert.equal(await page.evaluate(() => window.morvo.state().paused), true);
  await page.evaluate(() => window.morvo.mute(false));
  assert.equal(await page.evaluate(() => window.morvo.state().muted), false);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a seek back from the end takes the run up again, its trace with it', async () => {
  const native = nativeRun(['--start-time', '10:00:00', '--keys', '60:Enter']);
  const page = await openStage('?free&trace&start-time=10:00:00&keys=60:Enter');
  await page.click('#stage');
  await waitForEnd(page);
  assert.deepEqual(await page.evaluate(() => window.morvo.trace), native.lines);
  // Read at once, before the free run's next turn.
  const seen = await page.evaluate(() => ({ sought: window.morvo.seek(21.3), state: window.morvo.state(),
    phase: window.morvo.phase, trace: window.morvo.trace }));
  assert.equal(seen.sought, true);
  assert.equal(seen.phase, 'running');
  assert.equal(seen.state.ended, false);
  assertTracePrefix(assert, seen.trace, native, seen.state.time);
  await waitForEnd(page);
  assert.deepEqual(await page.evaluate(() => window.morvo.trace), native.lines);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the time line follows a still picture and shows the paused time exactly', async () => {
  const page = await openStage('?start-time=10:00:00');
  await page.click('#stage');
  // The held picture stands still for seconds: the time line goes on
  // without pictures to ride on.
  assert.equal(await page.evaluate(() => window.morvo.seek(16)), true);
  const texts = new Set();
  for (let i = 0; i < 30 && texts.size < 3; ++i) {
    texts.add(await page.textContent('#time'));
    await wait(100);
  }
  assert.ok(texts.size >= 3, `the time shown over 3 s of a still picture: ${[...texts].join(', ')}`);
  await page.evaluate(() => window.morvo.pause());
  const { time } = await page.evaluate(() => window.morvo.state());
  assert.equal(await page.textContent('#time'), `${time.toFixed(1)} s`);
  const valueNow = Number(await page.getAttribute('#scrubber', 'aria-valuenow'));
  assert.equal(valueNow, Number(time.toFixed(1)));
  assert.deepEqual(page.errors, []);
  await page.close();
});
