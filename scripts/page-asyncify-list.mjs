// Makes the page's Asyncify lists: src/host/web/asyncify_only.txt, the
// compiled functions that are on a stack when the page switches between
// its host's calls and the presentation's, which must be able to unwind;
// and src/host/web/asyncify_remove.txt, those that Asyncify's own analysis
// would instrument too but that no switch finds on its stack, which the
// page leaves out (cmake/WebPage.cmake). The page built with
// MORVO_PAGE_STACKS (each switch's stack recorded) is run through every
// path the page takes: paced and free runs, each card and speed, keys
// typed, Escape in the melt, a click after the credits, failures of
// either file, pause, step, seeks either way, a view started later, a run
// that ends early, a replayed run; stepping one display refresh at a
// time, so that every refresh the presentation reaches is a switch.
//
//   make web-asyncify-list
//
// Run it again when `make web` fails naming a left-out caller, when the
// browser tests stop at an unwinding, or when code that runs in the
// presentation or between the page's calls and its switches changes
// (a new entry point of the page, say); a function new since the lists
// were made is instrumented as Asyncify's analysis finds, which costs
// size, not the run.
//
// First the build in which every function may unwind: a display refresh
// can fall inside any service that takes emulated time, so the recorded
// stacks are only where the list begins: every function that calls a
// listed one directly (or through an exception-catching invoke of a known
// function) is added, until none is left. The recording is what finds the
// indirect calls on the way (the display's virtual refresh, the program's
// std::function), which no static look can follow. Then the builds with
// the lists, as the page ships and with Emscripten's checks
// (MORVO_LIST_BUILDS), which inline by their own lights: what they put on
// a stack at a switch is taken off the list of those left out, until
// they run every path through.
import { spawnSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { launchBrowser, openPage, serveSite, site } from '../tests/web/support.mjs';
import { callGraph, disassemble, entryMatcher, instrumented } from './page_wasm_calls.mjs';

// The build directories of the page with the list that record their
// stacks: as it ships and checked (MORVO_LIST_BUILDS, separated by spaces).
const kListBuilds = (process.env.MORVO_LIST_BUILDS || '').split(' ').filter((dir) => dir);
const kWeb = join(dirname(fileURLToPath(import.meta.url)), '..', 'src', 'host', 'web');
const kList = join(kWeb, 'asyncify_only.txt');
const kRemoveList = join(kWeb, 'asyncify_remove.txt');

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

// Binaryen splits the list at the commas outside brackets, counting every
// bracket as it comes: a name whose brackets cross or do not pair (a
// demangled cast such as `static_cast<void (*&>(fp)`, an `operator->`) is
// given with each bracket and comma as a wildcard, which matches the name
// itself and hardly any other. The ellipsis of a function of variable
// arguments does not reach Binaryen as it stands, and is a wildcard too.
function listEntry(whole) {
  const name = whole.replaceAll('...', '*');
  const opening = { '>': '<', ')': '(', ']': '[', '}': '{' };
  const open = [];
  for (const c of name) {
    if ('<([{'.includes(c)) open.push(c);
    else if (c in opening && open.pop() !== opening[c]) return name.replace(/[<>()[\]{},]/g, '*');
  }
  return open.length === 0 ? name : name.replace(/[<>()[\]{},]/g, '*');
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

// Runs one scenario and adds the names on the stacks at its switches to
// `names`. A build whose list leaves a function out stops at the first
// switch that unwinds through it, once its stack is recorded: its errors
// are returned, for a build with the list, rather than thrown.
async function runScenario(browser, server, scenario, names, runFile) {
  const page = await openPage(browser, server, scenario.query);
  const stopped = () => page.errors.length > 0;
  try {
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
    for (let waited = 0; !stopped() && !(await page.evaluate(() => window.morvo.phase === 'ended')); waited += 100) {
      if (waited > 120000) throw new Error(`${scenario.query}: the run does not end`);
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  } catch (error) {
    // The module's own stop reaches a call of the script as its error.
    if (!stopped() && !String(error).includes('RuntimeError')) throw error;
    if (!stopped()) page.errors.push(error);
  }
  const seen = await page.evaluate(() => [...globalThis.morvoSwitchStacks]);
  for (const name of seen) names.add(name);
  const last = stopped() ? await page.evaluate(() => globalThis.morvoLastSwitches[0] || '') : '';
  const errors = page.errors.map(String);
  await page.close();
  return errors.map((error) => `${scenario.query}: ${error}\n  the last switch: ${last}`);
}

// Every scenario on the site in `root`: the names recorded, and the
// errors of the runs.
async function record(browser, root, runFile) {
  const server = await serveSite(root);
  const names = new Set();
  const errors = [];
  try {
    for (const scenario of kScenarios) {
      errors.push(...(await runScenario(browser, server, scenario, names, runFile)));
      console.log(`${root} ${scenario.query}: ${names.size} functions so far`);
    }
  } finally {
    await server.close();
  }
  return { names, errors };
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

// A run a person played: a key typed, then the quit key.
const kRunFile = JSON.stringify({
  format: 'morvo-run', version: 1, start_seconds: 36000, speed: 1, sound_card: true, sb_port: '220',
  sb_dma: 1, blaster: 'A220 I7 D1 H5 T6', person: true, keys: [{ t_ns: 3e9, key: [97, 30] }],
  end: { t_ns: 8e9, cause: 'quit' },
});
const kRounds = 6;

const callersIn = (root) => callGraph(disassemble(join(root, 'morvo.wasm')));
// The functions on a stack at a switch, with their callers, and the
// functions the build that instruments all that may unwind instrumented
// besides: those need not unwind.
const kept = new Set();
const removed = new Set();
const write = () => {
  writeFileSync(kList, [...kept].sort().join('\n') + '\n');
  writeFileSync(kRemoveList, [...removed].sort().join('\n') + '\n');
};
const browser = await launchBrowser();
try {
  const first = await record(browser, site, kRunFile);
  if (first.errors.length) throw new Error(first.errors.join('\n'));
  const text = disassemble(join(site, 'morvo.wasm'));
  const onStacks = withCallers(first.names, callGraph(text).callers);
  for (const name of onStacks) kept.add(listEntry(name));
  const keptMatchers = [...kept].map(entryMatcher);
  const all = callGraph(text).functions;
  for (const name of instrumented(text)) {
    if (onStacks.has(name)) continue;
    const entry = listEntry(name);
    // An entry that stands for more than one name must not stand for one kept.
    const matches = entryMatcher(entry);
    if ([...all].some((other) => matches(other) && keptMatchers.some((keep) => keep(other)))) continue;
    removed.add(entry);
  }
  write();
  // The builds with the lists inline by their own lights (the checked one
  // adds its checks): what they put on the stacks at a switch, and its
  // callers, is kept, until they run every scenario through.
  for (let round = 1; kListBuilds.length; ++round) {
    let moved = 0;
    const errors = [];
    for (const build of kListBuilds) {
      const built = spawnSync('cmake', ['--build', build, `-j${process.env.JOBS || 6}`], { stdio: 'inherit' });
      if (built.status !== 0) throw new Error(`cmake --build ${build} failed`);
      const root = join(build, 'site');
      const seen = await record(browser, root, kRunFile);
      errors.push(...seen.errors);
      for (const name of withCallers(seen.names, callersIn(root).callers)) {
        kept.add(listEntry(name));
        const matchers = [...removed].map((e) => [e, entryMatcher(e)]);
        for (const [e, matches] of matchers) {
          if (matches(name)) {
            removed.delete(e);
            ++moved;
          }
        }
      }
    }
    // What only the build that instruments all has is dropped from both
    // lists: no build that uses them has it.
    const present = kListBuilds.flatMap((build) => [...callersIn(join(build, 'site')).functions]);
    for (const list of [kept, removed]) {
      for (const entry of [...list]) {
        const matches = entryMatcher(entry);
        if (!present.some(matches)) list.delete(entry);
      }
    }
    write();
    console.log(`round ${round}: ${moved} entries no longer left out`);
    if (moved === 0) {
      if (errors.length) throw new Error(`the lists cover every stack, yet:\n${errors.join('\n')}`);
      break;
    }
    if (round === kRounds) throw new Error(`the lists still change after ${kRounds} rounds`);
  }
} finally {
  await browser.close();
}
console.log(`${kList}: ${kept.size} entries; ${kRemoveList}: ${removed.size} entries`);
