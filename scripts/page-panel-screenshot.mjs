// Takes the README's picture of the page's panel, docs/page-panel.png: a
// free run up to the melt's middle in Debian's headless Chromium; the
// picture is the controls and the panel under the stage.
//
//   MORVO_SITE=build-web/site node scripts/page-panel-screenshot.mjs
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { launchBrowser, openPage, serveSite } from '../tests/web/support.mjs';

const kPicture = join(dirname(fileURLToPath(import.meta.url)), '..', 'docs', 'page-panel.png');
const server = await serveSite();
const browser = await launchBrowser();
const page = await openPage(browser, server, '?free&inspect&start-time=10:00:00&keys=2:a,9:b&until=24.3',
  { width: 1100, height: 760 });
await page.click('#stage');
await page.waitForFunction(() => window.morvo.phase === 'ended');
await page.waitForFunction(() => document.getElementById('panel-status').textContent.includes('until'));
await page.waitForTimeout(300);
const controls = await page.locator('#controls').boundingBox();
const panel = await page.locator('#panel').boundingBox();
await page.screenshot({
  path: kPicture,
  clip: { x: 0, y: controls.y, width: panel.width, height: panel.y + panel.height - controls.y },
});
console.log(`${kPicture}`);
await browser.close();
await server.close();
