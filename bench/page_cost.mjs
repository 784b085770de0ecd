// What the page costs: the site's size, file by file, and the CPU time of
// the tab (and of the whole browser) over one paced run of the presentation
// in Debian's headless Chromium, at the window host's default size, from the
// start click to a key after the credits; the long tasks meanwhile; and, as
// the browser's own share, what a bare canvas costs that changes as often.
//
//   make bench-web
import { readdirSync, statSync } from 'node:fs';
import { join } from 'node:path';

import { launchBrowser, openPage, serveSite, site, waitForEnd } from '../tests/web/support.mjs';

const kViewport = { width: 960, height: 720 };

let total = 0;
for (const name of readdirSync(site).sort()) {
  const size = statSync(join(site, name)).size;
  total += size;
  console.log(`${name.padEnd(12)} ${(size / 1024).toFixed(1).padStart(7)} KiB`);
}
console.log(`${'site'.padEnd(12)} ${(total / 1024).toFixed(1).padStart(7)} KiB`);

async function cpuSeconds(cdp) {
  const { processInfo } = await cdp.send('SystemInfo.getProcessInfo');
  const byType = {};
  for (const p of processInfo) byType[p.type] = (byType[p.type] || 0) + p.cpuTime;
  return byType;
}

function report(label, before, after, seconds) {
  const share = (type) => (after[type] || 0) - (before[type] || 0);
  const all = Object.keys(after).reduce((sum, type) => sum + share(type), 0);
  const percent = (used) => `${(100 * used / seconds).toFixed(1)} %`;
  console.log(`${label}: tab ${percent(share('renderer'))}, GPU process ${percent(share('GPU'))}, ` +
    `whole browser ${percent(all)} of one core`);
}

const server = await serveSite();
const browser = await launchBrowser();
const cdp = await browser.newBrowserCDPSession();

const page = await openPage(browser, server, '?trace', kViewport);
await page.evaluate(() => {
  window.longTasks = [];
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) window.longTasks.push(entry.duration);
  }).observe({ entryTypes: ['longtask'] });
  window.draws = 0;
  const drawImage = CanvasRenderingContext2D.prototype.drawImage;
  CanvasRenderingContext2D.prototype.drawImage = function (...args) {
    ++window.draws;
    return drawImage.apply(this, args);
  };
});
let before = await cpuSeconds(cdp);
let started = performance.now();
await page.click('#stage');
await page.waitForFunction(() => window.morvo.trace.some((l) => l.includes('"mode":"12h"')),
  null, { timeout: 120000, polling: 500 });
await page.keyboard.press('Enter');
await waitForEnd(page);
const seconds = (performance.now() - started) / 1000;
report(`paced run (${seconds.toFixed(1)} s)`, before, await cpuSeconds(cdp), seconds);
const { longTasks, draws } = await page.evaluate(() => ({ longTasks: window.longTasks, draws: window.draws }));
console.log(`long tasks: ${longTasks.length}${longTasks.length ? `, the longest ${Math.max(...longTasks).toFixed(0)} ms` : ''}`);
await page.close();

const bare = await browser.newPage({ viewport: kViewport });
await bare.setContent('<canvas width="320" height="200" style="width:960px;height:720px"></canvas>');
before = await cpuSeconds(cdp);
started = performance.now();
await bare.evaluate(([count, ms]) => new Promise((resolve) => {
  const context = document.querySelector('canvas').getContext('2d');
  let drawn = 0;
  const timer = setInterval(() => {
    context.fillStyle = drawn % 2 ? '#a00' : '#00a';
    context.fillRect(0, 0, 320, 200);
    if (++drawn === count) {
      clearInterval(timer);
      resolve();
    }
  }, ms);
}), [draws, (seconds * 1000) / draws]);
const bareSeconds = (performance.now() - started) / 1000;
report(`a bare canvas changed ${draws} times in ${bareSeconds.toFixed(1)} s`, before, await cpuSeconds(cdp), bareSeconds);

await browser.close();
await server.close();
