// Reads MT940 files with the npm package mt940js and prints, per file, what it found: the
// statements with their account, opening and closing balance, number of transactions and the
// sum of their amounts (in cents), or the error it gave.
//   node mt940js-tool.js FILE...
'use strict';
const fs = require('fs');
const path = require('path');
const mt940js = require(path.join(__dirname, '..', 'node_modules', 'mt940js'));

const cents = (x) => Math.round(x * 100);
const out = {};
for (const file of process.argv.slice(2)) {
    try {
        const statements = new mt940js.Parser().parse(fs.readFileSync(file, 'latin1'));
        out[file] = {
            statements: statements.map((s) => ({
                account: s.accountIdentification,
                opening: cents(s.openingBalance),
                closing: cents(s.closingBalance),
                count: s.transactions.length,
                sum: s.transactions.reduce((a, t) => a + cents(t.amount), 0),
            })),
        };
    } catch (e) {
        out[file] = { error: String((e && e.message) || e) };
    }
}
process.stdout.write(JSON.stringify(out));
