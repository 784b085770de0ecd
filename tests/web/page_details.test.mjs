// The small things around the stage: the icon loads, the full-screen
// button is reached by the keyboard and stays in sight in full screen,
// `make web-serve PORT=N` serves the site on that port, and a played run
// saved from the end screen replays exactly, natively and in the page.
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { test } from 'node:test';

import { assets, runNative, scratchDirectory, site, siteInBrowser, waitForEnd } from './support.mjs';

const openStage = siteInBrowser();

test('the icon loads and nothing the page asks for is missing', async () => {
  const page = await openStage('');
  const missing = [];
  page.on('response', (response) => {
    if (response.status() >= 400) missing.push(response.url());
  });
  await page.reload();
  await page.waitForFunction(() => window.morvo.phase === 'ready');
  const icon = await page.evaluate(async () => {
    const link = document.querySelector('link[rel="icon"]');
    const response = await fetch(link.href);
    return { status: response.status, type: response.headers.get('content-type') };
  });
  assert.equal(icon.status, 200);
  assert.deepEqual(missing, []);
  await page.close();
});

test('the full-screen button is reached by Tab and stays in sight in full screen', async () => {
  const page = await openStage('?trace');
  await page.click('#stage');
  let presses = 0;
  while (await page.evaluate(() => document.activeElement.id) !== 'fullscreen') {
    await page.keyboard.press('Tab');
    assert.ok(++presses <= 8, 'Tab reaches the button');
  }
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.fullscreenElement !== null, null, { timeout: 5000 });
  const seen = await page.evaluate(() => {
    const box = document.getElementById('fullscreen').getBoundingClientRect();
    return {
      inside: document.fullscreenElement.contains(document.getElementById('fullscreen')),
      visible: box.width > 0 && box.bottom <= innerHeight && box.right <= innerWidth,
    };
  });
  assert.deepEqual(seen, { inside: true, visible: true });
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.fullscreenElement === null, null, { timeout: 5000 });
  await page.close();
});

test('make web-serve PORT=N serves the site on that port', async () => {
  const root = resolve(site, '..', '..');
  const port = 20000 + (process.pid % 20000);
  const recipe = spawnSync('make', ['-s', '-n', 'web-serve', `PORT=${port}`], { cwd: root, encoding: 'utf8' });
  const serve = recipe.stdout.split('\n').find((line) => line.includes('http.server'));
  assert.ok(serve && serve.includes(` ${port}`), recipe.stdout);
  const server = spawn('python3', ['-m', 'http.server', String(port)], { cwd: site, stdio: 'ignore' });
  try {
    let status = 0;
    for (let tries = 0; tries < 50 && status !== 200; ++tries) {
      await new Promise((done) => setTimeout(done, 100));
      status = await fetch(`http://127.0.0.1:${port}/index.html`).then((r) => r.status, () => 0);
    }
    assert.equal(status, 200);
  } finally {
    server.kill();
  }
});

test('a run saved from the end screen replays exactly, natively and in the page', async () => {
  const page = await openStage('?trace&start-time=10:00:00&t=31');
  await page.click('#stage');
  await page.waitForFunction(() => window.morvo.state().time > 32, null, { timeout: 30000 });
  await page.keyboard.press('x');
  await waitForEnd(page, 30000);
  const played = await page.evaluate(() => window.morvo.trace);
  const download = page.waitForEvent('download');
  await page.click('#save-run');
  const saved = join(scratchDirectory(), 'run.json');
  await (await download).saveAs(saved);
  await page.close();
  const run = JSON.parse(readFileSync(saved, 'utf8'));
  assert.equal(run.person, true);
  assert.deepEqual(run.keys.map((key) => key.key[0]), [120]);

  const trace = join(scratchDirectory(), 'trace.jsonl');
  const native = runNative(['--headless', '--dir', assets, '--replay', saved, '--trace', trace]);
  assert.equal(native.status, 0, native.stderr);
  const replayed = readFileSync(trace, 'utf8').split('\n').filter((line) => line);
  for (let i = 0; i < played.length; ++i) assert.equal(replayed[i], played[i], `line ${i + 1}`);
  assert.equal(replayed.length, played.length);

  const address = `data:application/json,${encodeURIComponent(readFileSync(saved, 'utf8'))}`;
  const replay = await openStage(`?free&trace&replay-file=${encodeURIComponent(address)}`);
  await replay.click('#stage');
  await waitForEnd(replay);
  assert.deepEqual(await replay.evaluate(() => window.morvo.trace), played);

  const bad = { ...run, version: 99 };
  writeFileSync(saved, JSON.stringify(bad));
  const badAddress = `data:application/json,${encodeURIComponent(JSON.stringify(bad))}`;
  const refused = await openStage(`?replay-file=${encodeURIComponent(badAddress)}`);
  assert.equal(await refused.evaluate(() => window.morvo.phase), 'refused');
  assert.match(await refused.textContent('#notice-detail'), /field version: 99 is newer/);
  await refused.close();
  await replay.close();
});
