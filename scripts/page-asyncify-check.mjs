// Checks the page module just linked against its Asyncify lists, by the
// rule that made them (scripts/page-asyncify-list.mjs): every direct
// caller of a function on a stack at a switch (src/host/web/
// asyncify_only.txt, and the switch itself) is on a stack there too, so
// none may be left out of Asyncify (src/host/web/asyncify_remove.txt). A
// left-out function that this build has calling a listed one (code
// changed, or inlined otherwise than in the builds the lists were made
// from) could not unwind at a switch, and the run would stop there: the
// build fails and names it. A listed name that this build no longer has
// is only a warning. Either way `make web-asyncify-list` makes the lists
// again. A module that fails is removed with its loader, so that the next
// build links it again.
//
//   node scripts/page-asyncify-check.mjs MODULE.wasm MODULE.symbols ONLY_LIST REMOVE_LIST
import { readFileSync, rmSync } from 'node:fs';

import { callGraph, disassemble, entryMatcher, symbolNames } from './page_wasm_calls.mjs';

const [wasm, symbols, onlyList, removeList] = process.argv.slice(2);
const text = disassemble(wasm);
const names = symbolNames(symbols, text);
const { functions, callers } = callGraph(text, (id) => names.get(id) || id);
const read = (list) => readFileSync(list, 'utf8').split('\n').filter((line) => line !== '');
const kept = read(onlyList);
const removed = read(removeList);
const matchesAny = (entries) => {
  const matchers = entries.map(entryMatcher);
  return (name) => matchers.some((matches) => matches(name));
};
const isKept = matchesAny(kept);
const isRemoved = matchesAny(removed);

const again = 'make web-asyncify-list makes the lists again for this code';
const gone = [...kept, ...removed].filter((entry) => ![...functions].some(entryMatcher(entry)));
if (gone.length) {
  console.warn(`warning: ${gone.length} name(s) of the page's Asyncify lists this build does not have ` +
    `(${again}):\n${gone.map((name) => `  ${name}`).join('\n')}`);
}
const onStacks = [...functions].filter(isKept);
const missing = new Set();
for (const name of [...onStacks, 'emscripten_fiber_swap']) {
  for (const caller of callers.get(name) || []) {
    if (isRemoved(caller)) missing.add(`${caller}\n    calls ${name}`);
  }
}
if (missing.size) {
  console.error(`error: ${removeList} leaves out ${missing.size} caller(s) of functions on a stack ` +
    `at a switch, which could not unwind there (${again}):\n${[...missing].map((line) => `  ${line}`).join('\n')}`);
  rmSync(wasm, { force: true });
  rmSync(wasm.replace(/\.wasm$/, '.js'), { force: true });
  process.exit(1);
}
console.log(`page Asyncify lists: ${onStacks.length} functions on a stack at a switch, none of their ` +
  'callers left out');
