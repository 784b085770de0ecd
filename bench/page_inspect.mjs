// What the page's panel costs: the panel's script and module, which only
// its first opening fetches, beside the page's own; and over one paced run of the
// presentation in Debian's headless Chromium with the panel open from the
// start (the start click to a key after the credits), the tab's share of one
// core and its long tasks, beside the same run with the panel closed. Each
// figure is the median of MORVO_BENCH_RUNS runs (default 3), with the
// machine's load beside it.
//
//   MORVO_SITE=build-web/site node bench/page_inspect.mjs
import { readFileSync, statSync } from 'node:fs';
import { loadavg } from 'node:os';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';

import { launchBrowser, openPage, serveSite, site, waitForEnd } from '../tests/web/support.mjs';

const kViewport = { width: 960, height: 1040 };
const kRuns = Number(process.env.MORVO_BENCH_RUNS || 3);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

for (const name of ['page.js', 'inspector.js', 'inspect.js', 'inspect.wasm', 'morvo.wasm']) {
  const bytes = readFileSync(join(site, name));
  console.log(`${name.padEnd(13)} ${statSync(join(site, name)).size} bytes, ${gzipSync(bytes, { level: 9 }).length} gzipped`);
}

async function tabSeconds(cdp) {
  const { processInfo } = await cdp.send('SystemInfo.getProcessInfo');
  return processInfo.filter((p) => p.type === 'renderer').reduce((sum, p) => sum + p.cpuTime, 0);
}

async function pacedRun(browser, server, cdp, query) {
  const page = await openPage(browser, server, query, kViewport);
  await page.evaluate(() => {
    window.longTasks = [];
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) window.longTasks.push([entry.duration, entry.startTime]);
    }).observe({ entryTypes: ['longtask'] });
  });
  const before = await tabSeconds(cdp);
  const started = performance.now();
  await page.click('#stage');
  await page.waitForFunction(() => window.morvo.state().stage === 'credits', null, { timeout: 120000, polling: 500 });
  await page.keyboard.press('Enter');
  await waitForEnd(page);
  const seconds = (performance.now() - started) / 1000;
  const tab = (100 * (await tabSeconds(cdp) - before)) / seconds;
  const { longTasks, clicked } = await page.evaluate(() => ({
    longTasks: window.longTasks, clicked: window.morvo.timing.started,
  }));
  await page.close();
  const longest = longTasks.reduce((most, task) => (task[0] > most[0] ? task : most), [0, clicked]);
  return { tab, longTasks: longTasks.length, longest: longest[0], at: (longest[1] - clicked) / 1000 };
}

const server = await serveSite();
const browser = await launchBrowser();
const cdp = await browser.newBrowserCDPSession();
const load = loadavg()[0];
for (const [label, query] of [['panel closed', '?start-time=10:00:00'], ['panel open', '?inspect&start-time=10:00:00']]) {
  const runs = [];
  for (let i = 0; i < kRuns; ++i) runs.push(await pacedRun(browser, server, cdp, query));
  console.log(`${label.padEnd(13)} tab ${median(runs.map((r) => r.tab)).toFixed(1)} % of a core, ` +
    `${median(runs.map((r) => r.longTasks))} long tasks, longest ${median(runs.map((r) => r.longest)).toFixed(0)} ms ` +
    `(each run's longest: ${runs.map((r) => `${r.longest.toFixed(0)} ms at ${r.at.toFixed(1)} s`).join(', ')})`);
}
console.log(`load average ${load.toFixed(1)} at the start, ${loadavg()[0].toFixed(1)} at the end, ${kRuns} runs each`);
await browser.close();
await server.close();
