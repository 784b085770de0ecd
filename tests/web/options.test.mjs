// A page address that the page cannot use is refused on the stage with the
// message the native option parser gives, before anything runs.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { runNative, siteInBrowser } from './support.mjs';

const openStage = siteInBrowser();

async function refusal(query) {
  const page = await openStage(query);
  const seen = await page.evaluate(() => ({
    state: window.morvo.phase,
    shown: document.getElementById('notice-detail').textContent,
  }));
  await page.close();
  assert.equal(seen.state, 'refused');
  return seen.shown;
}

const kNativeRefusals = [
  { query: '?speed=fast', args: ['--speed', 'fast'] },
  { query: '?start-time=25:00:00', args: ['--start-time', '25:00:00'] },
  { query: '?keys=7.5:x,oops', args: ['--keys', '7.5:x,oops'] },
  { query: '?sb-port=1000', args: ['--sb-port', '1000'] },
  { query: '?sb-dma=4', args: ['--sb-dma', '4'] },
  { query: '?no-sb=yes', args: ['--no-sb=yes'] },
  { query: '?speed', args: ['--speed'] },
];

for (const { query, args } of kNativeRefusals) {
  test(`${query} is refused with the native message`, async () => {
    const native = runNative(['--headless', ...args]);
    assert.equal(native.status, 64);
    assert.equal(await refusal(query), native.stderr.trim());
  });
}

test('a parameter that is no page option is refused by its name', async () => {
  assert.match(await refusal('?dir=/etc'), /^morvo: unknown parameter: dir /);
  assert.equal(await refusal('?free=1'), 'morvo: parameter free takes no value');
});

test('good parameters leave the page ready for its start', async () => {
  const page = await openStage('?speed=1.5&start-time=23:59:59.94&keys=1:Esc&free&trace');
  assert.equal(await page.evaluate(() => window.morvo.phase), 'ready');
  assert.equal(await page.textContent('#notice-text'), 'click or press a key to start');
  await page.close();
});
