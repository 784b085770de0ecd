// Makes the page's scripts and style sheet small for the site: terser
// (Debian's node-terser) compresses a script and shortens its local names;
// what the page and its module say to each other goes by properties and
// stays as it is. A style sheet loses its comments and the spaces that
// nothing reads; a page its lines' indentation.
//
//   node scripts/minify.cjs IN OUT
'use strict';

const { readFileSync, writeFileSync } = require('node:fs');
const { minify } = require('terser');

const [input, output] = process.argv.slice(2);
if (input.endsWith('.css')) {
  const css = readFileSync(input, 'utf8')
    .replace(/\/\*[^]*?\*\//g, '')
    .replace(/\s+/g, ' ')
    .replace(/ ?([{}:;,>]) ?/g, '$1')
    .replace(/;}/g, '}');
  writeFileSync(output, css.trim());
  process.exit(0);
}
if (input.endsWith('.html')) {
  writeFileSync(output, readFileSync(input, 'utf8').replace(/^[ \t]+/gm, ''));
  process.exit(0);
}
minify(readFileSync(input, 'utf8'), { ecma: 2020, compress: { passes: 2 }, mangle: true })
  .then((result) => writeFileSync(output, result.code))
  .catch((error) => {
    console.error(`${input}: ${error.message}`);
    process.exit(1);
  });
