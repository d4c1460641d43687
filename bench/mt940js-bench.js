// Reads an MT940 file with the npm package mt940js: time, peak memory and what it found.
//   node mt940js-bench.js FILE
'use strict';
const fs = require('fs');
const path = require('path');
const mt940js = require(path.join(__dirname, '../tests/node_modules/mt940js'));

const start = Date.now();
const statements = new mt940js.Parser().parse(fs.readFileSync(process.argv[2], 'latin1'));
let count = 0;
let sum = 0;
for (const s of statements) {
    count += s.transactions.length;
    for (const t of s.transactions) sum += Math.round(t.amount * 100);
}
const peak = process.resourceUsage().maxRSS / 1024;
console.log(`mt940js read MT940: ${count} transactions in ${statements.length} statements, ` +
    `sum ${(sum / 100).toFixed(2)}: ${((Date.now() - start) / 1000).toFixed(2)} s, peak ${peak.toFixed(0)} MB`);
