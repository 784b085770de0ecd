// Makes the page's Asyncify list, src/host/web/asyncify_only.txt: the
// compiled functions that are on a stack when the page switches between
// its host's calls and the presentation's. Those, and only those, must be
// able to unwind. The page built with MORVO_PAGE_STACKS (every function
// instrumented, each switch's stack recorded) is run through every path
// the page takes: paced and free runs, each card and speed, keys typed,
// Escape in the melt, a click after the credits, failures of either file,
// pause, step, seeks either way, a view started later, a run that ends
// early, a replayed run; stepping one display refresh at a time, so that
// every refresh the presentation reaches is a switch.
//
//   make web-asyncify-list
//
// A display refresh can fall inside any service that takes emulated time,
// so the recorded stacks are only where the list begins: every function
// that calls a listed one directly (or through an exception-catching
// invoke of a known function) is added, until none is left. The recording
// is what finds the indirect calls on the way (the display's virtual
// refresh, the program's std::function), which no static look can follow.
// The browser tests then run on a build with Emscripten's checks, which
// stops the page at any unwinding through a function left out.
import { spawnSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { launchBrowser, openPage, serveSite, site } from '../tests/web/support.mjs';

const kList = join(dirname(fileURLToPath(import.meta.url)), '..', 'src', 'host', 'web', 'asyncify_only.txt');

// Each scenario: the page's address, the files dropped on it, and what is
// done once it runs. A free run without keys ends at the end of its input.
const kScenarios = [
  { query: '?trace&start-time=10:00:00', steps: true, typed: [[3, 'a'], [21, 'Escape']] },
  { query: '?trace&start-time=10:00:00', steps: true, clickAtCredits: true },
  { query: '?free&trace&keys=3:a,60:Enter' },
  { query: '?free&trace', steps: true },
  { query: '?free&trace&keys=30:x' },
  { query: '?free&trace&keys=21:Esc' },
  { query: '?free&keys=2:Up,60:F1&speed=2&sb-port=240&sb-dma=3', steps: true },
  { query: '?free&keys=60:Enter&no-sb', steps: true },
  { query: '?trace&t=20', steps: true, seeks: [5, 25, 1], clickAtCredits: true },
  { query: '?trace&until=12', pauseAndStep: true },
  { query: '?free&trace', drop: { 'bad.gif': 'GIF89a\x10\x00\x10\x00' }, steps: true },
  { query: '?free&trace', drop: { 'bad.wav': 'RIFF\x04\x00\x00\x00WAVE' }, steps: true },
  { query: '?free&trace', drop: { 'empty.gif': '', 'empty.wav': '' }, steps: true },
  { query: '?trace', replay: true },
];

// Binaryen reads the list with its brackets nested: a name whose brackets
// cross (a demangled cast such as `static_cast<void (*&>(fp)`) is given as
// its part before them and a wildcard.
function listEntry(name) {
  const opening = { '>': '<', ')': '(', ']': '[' };
  const open = [];
  let whole = 0;
  for (let i = 0; i < name.length; ++i) {
    const c = name[i];
    if ('<(['.includes(c)) {
      open.push(c);
    } else if (c in opening) {
      // A '>' of an operator name (operator->, operator>) is no bracket.
      if (c === '>' && open.at(-1) !== '<') continue;
      if (open.pop() !== opening[c]) return `${name.slice(0, whole)}*`;
    }
    if (open.length === 0) whole = i + 1;
  }
  return open.length === 0 ? name : `${name.slice(0, whole)}*`;
}

async function drop(page, files) {
  const transfer = await page.evaluateHandle((entries) => {
    const data = new DataTransfer();
    for (const [name, text] of entries) {
      data.items.add(new File([Uint8Array.from(text, (c) => c.charCodeAt(0))], name));
    }
    return data;
  }, Object.entries(files));
  await page.dispatchEvent('#stage', 'drop', { dataTransfer: transfer });
  await page.waitForFunction(() => document.getElementById('notice-detail').textContent !== '');
}

// Steps the run to its end one display refresh at a time, typing keys at
// their emulated times and seeking where asked.
async function stepToEnd(page, scenario) {
  await page.evaluate(async ({ typed, seeks, clickAtCredits }) => {
    const keys = [...(typed || [])];
    const targets = [...(seeks || [])];
    const press = (key) => document.getElementById('stage')
      .dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true }));
    window.morvo.pause();
    for (let n = 0; !window.morvo.state().ended; ++n) {
      window.morvo.step();
      const { time, stage } = window.morvo.state();
      while (keys.length && time >= keys[0][0]) press(keys.shift()[1]);
      if (targets.length && n % 500 === 499) window.morvo.seek(targets.shift());
      if (clickAtCredits && stage === 'credits' && time > 34) document.getElementById('stage').click();
      if (n % 200 === 0) await new Promise((resolve) => setTimeout(resolve, 0));
      if (n > 20000) throw new Error('the run does not end');
    }
  }, scenario);
}

async function runScenario(browser, server, scenario, names, runFile) {
  const page = await openPage(browser, server, scenario.query);
  if (scenario.drop) await drop(page, scenario.drop);
  if (scenario.replay) {
    await page.evaluate((text) => {
      const data = new DataTransfer();
      data.items.add(new File([text], 'run.json'));
      document.getElementById('stage').dispatchEvent(new DragEvent('drop', { dataTransfer: data }));
    }, runFile);
    await page.waitForFunction(() => document.getElementById('notice-detail').textContent !== '');
  }
  await page.click('#stage');
  if (scenario.steps) {
    await stepToEnd(page, scenario);
  } else if (scenario.pauseAndStep) {
    await page.waitForFunction(() => window.morvo.state().time > 3, null, { timeout: 60000 });
    await page.evaluate(() => {
      window.morvo.pause();
      for (let i = 0; i < 50; ++i) window.morvo.step();
      window.morvo.resume();
    });
  }
  await page.waitForFunction(() => window.morvo.phase === 'ended', null, { timeout: 120000, polling: 100 });
  const seen = await page.evaluate(() => [...globalThis.morvoSwitchStacks]);
  for (const name of seen) names.add(name);
  const errors = page.errors.map(String);
  await page.close();
  if (errors.length) throw new Error(`${scenario.query}: ${errors.join('; ')}`);
}

// The direct callers of every function of the stacks build: from its text
// as Binaryen's disassembler writes it, with the functions' names.
function directCallers(wasm) {
  const dis = spawnSync('wasm-dis', [wasm], { encoding: 'utf8', maxBuffer: 1 << 30 });
  if (dis.status !== 0) throw new Error(`wasm-dis ${wasm}: ${dis.stderr}`);
  const unescape = (name) => name.replace(/\\([0-9a-f]{2})/g, (_, hex) => String.fromCharCode(parseInt(hex, 16)));
  const lines = dis.stdout.split('\n');
  const table = [];
  for (const line of lines) {
    if (line.startsWith(' (elem ')) table.push(...[...line.matchAll(/\$([^ )]+)/g)].map((m) => unescape(m[1])));
  }
  const callers = new Map();
  const add = (callee, caller) => {
    if (!callers.has(callee)) callers.set(callee, new Set());
    callers.get(callee).add(caller);
  };
  let current = null;
  lines.forEach((line, i) => {
    const func = line.match(/^ \(func \$([^ )]+)/);
    if (func) {
      current = unescape(func[1]);
      return;
    }
    if (!current) return;
    for (const call of line.matchAll(/\(call \$([^ )]+)/g)) {
      const callee = unescape(call[1]);
      add(callee, current);
      // An invoke's first operand is the table index of what it calls.
      const target = /(^|\$)invoke_/.test(callee) && (lines[i + 1] || '').match(/\(i32\.const (\d+)\)/);
      if (target && table[Number(target[1]) - 1]) add(table[Number(target[1]) - 1], current);
    }
  });
  return callers;
}

function withCallers(names, callers) {
  const all = new Set(names);
  const todo = [...all];
  while (todo.length) {
    for (const caller of callers.get(todo.pop()) || []) {
      if (!all.has(caller)) {
        all.add(caller);
        todo.push(caller);
      }
    }
  }
  return all;
}

const server = await serveSite();
const browser = await launchBrowser();
const names = new Set();
// A run a person played: a key typed, then the quit key.
const kRunFile = JSON.stringify({
  format: 'morvo-run', version: 1, start_seconds: 36000, speed: 1, sound_card: true, sb_port: '220',
  sb_dma: 1, blaster: 'A220 I7 D1 H5 T6', person: true, keys: [{ t_ns: 3e9, key: [97, 30] }],
  end: { t_ns: 8e9, cause: 'quit' },
});
try {
  for (const scenario of kScenarios) {
    await runScenario(browser, server, scenario, names, kRunFile);
    console.log(`${scenario.query}: ${names.size} functions so far`);
  }
} finally {
  await browser.close();
  await server.close();
}
const all = withCallers(names, directCallers(join(site, 'morvo.wasm')));
const entries = new Set([...all].map(listEntry));
writeFileSync(kList, [...entries].sort().join('\n') + '\n');
console.log(`${kList}: ${names.size} functions recorded, ${all.size} with their callers, ` +
  `${entries.size} entries`);
