// The same workbook as bench_xls, written and read by the npm xlsx package.
//   node xlsx-bench.js write FILE [ROWS] | read FILE
'use strict';
const path = require('path');
const XLSX = require(path.join(__dirname, '../tests/node_modules/xlsx'));

const peakMb = () => process.resourceUsage().maxRSS / 1024;

function serial(base, days) {
    const d = new Date(Date.UTC(base[0], base[1] - 1, base[2] + days));
    return (d - Date.UTC(1899, 11, 30)) / 86400000;
}

function write(file, rows) {
    const start = Date.now();
    const headers = ['Nummer', 'Naam', 'Adres', 'Geboren', 'Contributie', 'Factor', 'Code', 'Lid sinds', 'Korting', 'Dag'];
    const book = XLSX.utils.book_new();
    // The package cuts a .xls sheet at 65,536 rows itself, so the rows are split here as
    // bench_xls splits them, to do the same work.
    const perSheet = 65535;
    for (let first = 0, part = 1; first < rows; first += perSheet, ++part) {
        const aoa = [headers];
        for (let i = first; i < Math.min(rows, first + perSheet); ++i) {
            aoa.push([
                i + 1, 'Lid ' + (i % 5000), 'Dorpsstraat ' + i,
                { t: 'n', v: serial([1950, 1, 1], i % 20000), z: 'dd-mm-yyyy' },
                { t: 'n', v: (i * 37 % 100000) / 100, z: '0.00' },
                i * 0.25, 'AB' + (i % 100),
                { t: 'n', v: serial([2024, 1, 1], i % 366), z: 'dd-mm-yyyy' },
                { t: 'n', v: (i % 5000) / 100, z: '0.00' }, i % 7,
            ]);
        }
        XLSX.utils.book_append_sheet(book, XLSX.utils.aoa_to_sheet(aoa), part === 1 ? 'Leden' : `Leden (${part})`);
    }
    XLSX.writeFile(book, file, { bookType: 'biff8', bookSST: true });
    console.log(`xlsx write ${rows} rows: ${((Date.now() - start) / 1000).toFixed(2)} s, peak ${peakMb().toFixed(0)} MB (${book.SheetNames.join(', ')})`);
}

function read(file) {
    const start = Date.now();
    const book = XLSX.readFile(file);
    let cells = 0, texts = 0;
    for (const name of book.SheetNames) {
        const sheet = book.Sheets[name];
        for (const ref of Object.keys(sheet)) {
            if (ref[0] === '!') continue;
            ++cells;
            if (sheet[ref].t === 's') ++texts;
        }
    }
    console.log(`xlsx read ${cells} cells (${texts} texts): ${((Date.now() - start) / 1000).toFixed(2)} s, peak ${peakMb().toFixed(0)} MB`);
}

const [command, file, rows] = process.argv.slice(2);
if (command === 'write') write(file, Number(rows || 100000));
else if (command === 'read') read(file);
else { console.error('usage: xlsx-bench.js write FILE [ROWS] | read FILE'); process.exit(2); }
