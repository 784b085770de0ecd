// A free run in the page traces exactly what the native headless run
// traces with the same options and files: every print, port access, block
// and key.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import { assets, runNative, scratchDirectory, siteInBrowser, waitForEnd } from './support.mjs';

const openStage = siteInBrowser();

const kCases = [
  { name: 'a key early and Enter after the credits', params: [['keys', '3:a,60:Enter']] },
  { name: 'Escape during the melt', params: [['keys', '21:Esc']] },
  {
    name: 'another card, a faster machine, F1 after the credits',
    params: [['keys', '2:Up,60:F1'], ['speed', '2'], ['sb-port', '240'], ['sb-dma', '3']],
  },
  { name: 'no card', params: [['keys', '60:Enter'], ['no-sb', '']] },
];

for (const { name, params } of kCases) {
  test(`page trace equals the native trace: ${name}`, async () => {
    const all = [['start-time', '10:00:00'], ...params];
    const native = join(scratchDirectory(), 'trace.jsonl');
    const args = ['--headless', '--dir', assets, '--trace', native];
    for (const [option, value] of all) args.push(`--${option}`, ...(value ? [value] : []));
    const expected = runNative(args);

    const query = new URLSearchParams([['free', ''], ['trace', ''], ...all]).toString();
    const page = await openStage(`?${query}`);
    await page.click('#stage');
    const ended = await waitForEnd(page);
    const trace = await page.evaluate(() => window.morvo.trace);
    await page.close();

    assert.equal(ended.exitCode, expected.status);
    const lines = readFileSync(native, 'utf8').split('\n').filter((line) => line);
    assert.ok(lines.length > 100, `native trace has ${lines.length} lines`);
    assert.equal(trace.length, lines.length);
    for (let i = 0; i < lines.length; ++i) assert.equal(trace[i], lines[i], `line ${i + 1}`);
  });
}
