// Builds the same pain.008.001.08 direct debit as `bench_bankfiles sdd` with the npm package
// sepa: time, peak memory and the file.
//   node sepa-bench.js FILE [N]
'use strict';
const fs = require('fs');
const path = require('path');
const SEPA = require(path.join(__dirname, '../tests/node_modules/sepa'));

const file = process.argv[2];
const n = Number(process.argv[3] || 100000);
const cents = (i) => 500 + (i * 7919) % 20000;
const start = Date.now();
const doc = new SEPA.Document('pain.008.001.08');
doc.grpHdr.id = 'SDD-150127103000';
doc.grpHdr.created = new Date('2027-01-15T10:30:00');
doc.grpHdr.initiatorName = 'Tennisvereniging De Lob';
const info = doc.createPaymentInfo();
info.collectionDate = new Date('2027-01-22');
info.creditorIBAN = 'NL91ABNA0417164300';
info.creditorBIC = 'ABNANL2A';
info.creditorName = 'Tennisvereniging De Lob';
info.creditorId = 'NL69ZZZ123456780000';
info.batchBooking = true;
info.sequenceType = 'RCUR';
doc.addPaymentInfo(info);
let sum = 0;
for (let i = 0; i < n; ++i) {
    const tx = info.createTransaction();
    tx.debtorName = `J. Muller   Zoon ${i}`;
    tx.debtorIBAN = 'NL44RABO0123456789';
    tx.mandateId = `LID${i + 1}`;
    tx.mandateSignatureDate = new Date('2020-03-01');
    tx.amount = cents(i) / 100;
    tx.remittanceInfo = `Lidnr: ${i + 1} Omschrijving: Contributie 2027`;
    tx.end2endId = `20270115-${1001 + i}`;
    info.addTransaction(tx);
    sum += cents(i);
}
const xml = doc.toString();
fs.writeFileSync(file, xml);
const peak = process.resourceUsage().maxRSS / 1024;
console.log(`sepa pain.008 ${n} transactions, sum ${(sum / 100).toFixed(2)}: ` +
    `${((Date.now() - start) / 1000).toFixed(2)} s, peak ${peak.toFixed(0)} MB, ` +
    `${(Buffer.byteLength(xml) / (1024 * 1024)).toFixed(1)} MB file`);
