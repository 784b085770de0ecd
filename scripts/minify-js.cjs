// Makes the page's scripts small for the site: terser (Debian's node-terser)
// compresses them and shortens their local names; what the page and its
// module say to each other goes by properties and stays as it is.
//
//   node scripts/minify-js.cjs IN OUT
'use strict';

const { readFileSync, writeFileSync } = require('node:fs');
const { minify } = require('terser');

const [input, output] = process.argv.slice(2);
minify(readFileSync(input, 'utf8'), { ecma: 2020, compress: { passes: 2 }, mangle: true })
  .then((result) => writeFileSync(output, result.code))
  .catch((error) => {
    console.error(`${input}: ${error.message}`);
    process.exit(1);
  });
