// On a phone: the start line says tap, the stage takes the whole width of
// a portrait screen and keeps its shape when turned, and a tap after the
// credits ends the run as Enter would.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { siteInBrowser, waitForEnd } from './support.mjs';

const openStage = siteInBrowser();
const kPhone = { hasTouch: true, isMobile: true };

test('a tap after the credits ends the run on a touch screen', async () => {
  const page = await openStage('?trace&start-time=10:00:00&t=32', { width: 390, height: 844 }, kPhone);
  assert.equal(await page.textContent('#notice-text'), 'tap to start');
  await page.tap('#stage');
  await page.waitForFunction(() => window.morvo.state().stage === 'credits', null, { timeout: 30000 });
  const shown = await page.$eval('#screen', (screen) => screen.getBoundingClientRect().toJSON());
  assert.equal(Math.round(shown.width), 390, 'the picture takes the whole width');
  assert.ok(Math.abs(shown.width / shown.height - 4 / 3) < 0.01);

  await page.setViewportSize({ width: 844, height: 390 });
  await page.waitForFunction(() => document.getElementById('screen').getBoundingClientRect().width > 400);
  const turned = await page.$eval('#screen', (screen) => screen.getBoundingClientRect().toJSON());
  const stage = await page.$eval('#stage', (element) => element.getBoundingClientRect().toJSON());
  assert.ok(Math.abs(turned.width / turned.height - 4 / 3) < 0.01);
  assert.equal(Math.round(turned.height), Math.round(stage.height), 'turned, it takes the whole height');

  await page.tap('#stage');
  const ended = await waitForEnd(page, 30000);
  assert.equal(ended.exitCode, 0);
  const trace = await page.evaluate(() => window.morvo.trace.map((line) => JSON.parse(line)));
  assert.deepEqual(trace.filter((e) => e.ev === 'key').map((e) => e.key), [[13]]);
  assert.equal(trace.at(-1).reason, 'normal');
  assert.deepEqual(page.errors, []);
  await page.close();
});
