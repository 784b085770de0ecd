// Files dropped on the stage before the start replace the shipped ones for
// that run; a bad one ends the run with its message shown on the stage.
import assert from 'node:assert/strict';
import { copyFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import { assets, dropOnStage, runNative, scratchDirectory, siteInBrowser, waitForEnd } from './support.mjs';

const openStage = siteInBrowser();

test('a dropped bad GIF ends the run with its message on the stage', async () => {
  const bad = Buffer.from('GIF89a\x10\x00\x10\x00', 'latin1');
  const directory = scratchDirectory();
  copyFileSync(join(assets, 'brox.wav'), join(directory, 'brox.wav'));
  writeFileSync(join(directory, 'vok^49.gif'), bad);
  const native = runNative(['--headless', '--dir', directory, '--start-time', '10:00:00']);
  assert.equal(native.status, 1);

  const page = await openStage('?free&start-time=10:00:00');
  await dropOnStage(page, 'Mine.GIF', bad);
  await page.waitForFunction(() => document.getElementById('notice-detail').textContent.includes('Mine.GIF'));
  await page.click('#stage');
  const ended = await waitForEnd(page);
  assert.equal(ended.exitCode, native.status);
  assert.equal(await page.textContent('#notice-detail'), native.stderr.trim());
  assert.ok(await page.isVisible('#again'));

  // The dropped file was for that run only: the next one has the shipped picture.
  await page.click('#again');
  const again = await waitForEnd(page);
  assert.equal(again.exitCode, 0);
  assert.equal(await page.textContent('#notice-detail'), '');
  await page.close();
});
