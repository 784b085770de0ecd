// Linked before the loader of the page built with MORVO_PAGE_STACKS: at
// every switch between the host's calls and the presentation's, the names
// of the compiled functions on the stack, which that switch unwinds, are
// kept in globalThis.morvoSwitchStacks for scripts/page-asyncify-list.mjs,
// and the last switches' whole stacks in globalThis.morvoLastSwitches, to
// tell where a run that stops went last.
// The loader's own switch is wrapped before its imports are gathered.
/* global _emscripten_fiber_swap: writable */
globalThis.morvoSwitchStacks = new Set();
globalThis.morvoLastSwitches = [];
_emscripten_fiber_swap = ((swap) => (from, to) => {
  const limit = Error.stackTraceLimit;
  Error.stackTraceLimit = Infinity;
  const stack = new Error().stack;
  Error.stackTraceLimit = limit;
  globalThis.morvoLastSwitches = [stack, ...globalThis.morvoLastSwitches.slice(0, 3)];
  for (const line of stack.split('\n')) {
    if (!line.includes('wasm-function[')) continue;
    const at = line.indexOf('at ') + 3;
    globalThis.morvoSwitchStacks.add(line.slice(at, line.lastIndexOf(' (')));
  }
  return swap(from, to);
})(_emscripten_fiber_swap);
