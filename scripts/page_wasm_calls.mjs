// The page module's direct calls, as the Asyncify list's rule reads them:
// who calls whom by name, from the module's text as Binaryen's
// disassembler writes it. The names come from the module's own name
// section (the build that records the stacks keeps one) or from the
// symbol map of a build that keeps none (`--emit-symbol-map`).
import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';

export const unescapeName = (name) =>
  name.replace(/\\([0-9a-f]{2})/g, (_, hex) => String.fromCharCode(parseInt(hex, 16)));

// The function names of a symbol map, by the disassembler's names for
// them: imports as `fimport$N`, the module's own functions by their index
// among its own.
export function symbolNames(symbols, wasmText) {
  const imports = (wasmText.match(/^ \(import "[^"]*" "[^"]*" \(func /gm) || []).length;
  const names = new Map();
  for (const line of readFileSync(symbols, 'utf8').split('\n')) {
    const colon = line.indexOf(':');
    if (colon < 0) continue;
    const index = Number(line.slice(0, colon));
    const name = unescapeName(line.slice(colon + 1));
    names.set(index < imports ? `fimport$${index}` : String(index - imports), name);
  }
  return names;
}

export function disassemble(wasm) {
  const dis = spawnSync('wasm-dis', [wasm], { encoding: 'utf8', maxBuffer: 1 << 30 });
  if (dis.status !== 0) throw new Error(`wasm-dis ${wasm}: ${dis.stderr}`);
  return dis.stdout;
}

// Every function of the module and, for each, its direct callers: a call,
// or an exception-catching invoke of a function of the table (the
// invoke's first operand is its index there). `nameOf` turns the
// disassembler's name into the function's own.
export function callGraph(wasmText, nameOf = unescapeName) {
  const lines = wasmText.split('\n');
  const table = [];
  for (const line of lines) {
    if (line.startsWith(' (elem ')) table.push(...[...line.matchAll(/\$([^\s)]+)/g)].map((m) => nameOf(m[1])));
  }
  const functions = new Set();
  const callers = new Map();
  const add = (callee, caller) => {
    if (!callers.has(callee)) callers.set(callee, new Set());
    callers.get(callee).add(caller);
  };
  let current = null;
  lines.forEach((line, i) => {
    const func = line.match(/^ \(func \$([^\s)]+)/) || line.match(/^ \(import "[^"]*" "[^"]*" \(func \$([^\s)]+)/);
    if (func) {
      current = line.startsWith(' (func') ? nameOf(func[1]) : null;
      functions.add(nameOf(func[1]));
      return;
    }
    if (!current) return;
    for (const call of line.matchAll(/\(call \$([^\s)]+)/g)) {
      const callee = nameOf(call[1]);
      add(callee, current);
      const target = /(^|\$)invoke_/.test(callee) && (lines[i + 1] || '').match(/\(i32\.const (\d+)\)/);
      if (target && table[Number(target[1]) - 1]) add(table[Number(target[1]) - 1], current);
    }
  });
  return { functions, callers };
}

// Binaryen's reading of a list entry: `*` stands for any text.
export function entryMatcher(entry) {
  if (!entry.includes('*')) return (name) => name === entry;
  const pattern = entry.split('*').map((part) => part.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')).join('[^]*');
  const re = new RegExp(`^${pattern}$`);
  return (name) => re.test(name);
}

// The functions Asyncify instrumented: those that read its state, the
// global that asyncify_start_unwind sets first.
export function instrumented(wasmText, nameOf = unescapeName) {
  const bodies = wasmText.split(/\n(?= \(func )/);
  const start = bodies.find((body) => /^ \(func \$asyncify_start_unwind[ )]/.test(body)) ||
    bodies.find((body) => body.includes('(export "asyncify_start_unwind"'));
  const state = start && start.match(/\(global\.set \$([^\s)]+)/);
  if (!state) throw new Error('no Asyncify state in the module');
  const reads = `(global.get $${state[1]})`;
  const names = new Set();
  for (const body of bodies) {
    const func = body.match(/^ \(func \$([^\s)]+)/);
    if (func && body.includes(reads)) names.add(nameOf(func[1]));
  }
  return names;
}
