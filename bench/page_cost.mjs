// What the page costs: the site's size, file by file, and the CPU time of
// the tab (and of the whole browser) over one paced run of the presentation
// in Debian's Chromium, from the start click to a key after the credits.
//
//   MORVO_SITE=build-web/site node bench/page_cost.mjs
import { readdirSync, statSync } from 'node:fs';
import { join } from 'node:path';

import { launchBrowser, openPage, serveSite, site, waitForEnd } from '../tests/web/support.mjs';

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

const server = await serveSite();
const browser = await launchBrowser();
const cdp = await browser.newBrowserCDPSession();
const page = await openPage(browser, server, '?trace');
await page.evaluate(() => {
  window.longTasks = [];
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) window.longTasks.push(entry.duration);
  }).observe({ entryTypes: ['longtask'] });
});
const before = await cpuSeconds(cdp);
const started = performance.now();
await page.click('#stage');
await page.waitForFunction(() => window.morvo.trace.some((l) => l.includes('"mode":"12h"')),
  null, { timeout: 120000, polling: 500 });
await page.keyboard.press('Enter');
await waitForEnd(page);
const seconds = (performance.now() - started) / 1000;
const after = await cpuSeconds(cdp);
const longTasks = await page.evaluate(() => window.longTasks);
await browser.close();
await server.close();

console.log(`paced run    ${seconds.toFixed(1)} s`);
let all = 0;
for (const type of Object.keys(after).sort()) {
  const used = after[type] - (before[type] || 0);
  all += used;
  console.log(`${type.padEnd(12)} ${used.toFixed(2).padStart(6)} s CPU, ${(100 * used / seconds).toFixed(2)} % of one core`);
}
console.log(`${'browser'.padEnd(12)} ${all.toFixed(2).padStart(6)} s CPU, ${(100 * all / seconds).toFixed(2)} % of one core`);
console.log(`long tasks   ${longTasks.length}${longTasks.length ? ` (longest ${Math.max(...longTasks).toFixed(0)} ms)` : ''}`);
