// The npm xlsx package as an independent reader and writer of .xls files for the tests.
//   node xlsx-tool.js dump FILE          prints every sheet's cells as JSON
//   node xlsx-tool.js write FILE [sst]   writes the workbook the reader test expects
//   node xlsx-tool.js aoa FILE JSON      writes one sheet from {"sheet": name, "rows": [[...]]}
//                                        (a cell {"d": "yyyy-mm-dd"} is a date cell)
'use strict';
const XLSX = require('xlsx');

function dump(file) {
    const book = XLSX.readFile(file, { cellStyles: true, cellNF: true, cellDates: false });
    const sheets = book.SheetNames.map((name) => {
        const sheet = book.Sheets[name];
        const cells = [];
        for (const ref of Object.keys(sheet)) {
            if (ref[0] === '!') continue;
            const cell = sheet[ref];
            const pos = XLSX.utils.decode_cell(ref);
            const out = { r: pos.r, c: pos.c, t: cell.t, v: cell.v };
            if (cell.z !== undefined) out.z = String(cell.z);
            if (cell.w !== undefined) out.w = cell.w;
            if (cell.s && cell.s.patternType === 'solid' && cell.s.fgColor) out.fill = cell.s.fgColor.rgb;
            cells.push(out);
        }
        return { name, cells };
    });
    process.stdout.write(JSON.stringify({ sheets }));
}

function write(file, sst) {
    const rows = [
        ['Naam', 'Getal', 'Waar'],
        ['Zoë Ørsted – 東京', 1234.5, true],
        ['a;b "c"', -0.07, false],
        ['lang ' + 'x'.repeat(200), 123456789012, null],
    ];
    const sheet = XLSX.utils.aoa_to_sheet(rows);
    sheet['D2'] = { t: 'n', v: 45351, z: 'dd-mm-yyyy' };
    sheet['D1'] = { t: 'e', v: 0x07 };
    sheet['!ref'] = 'A1:D4';
    const book = XLSX.utils.book_new();
    XLSX.utils.book_append_sheet(book, sheet, 'Gegevens');
    XLSX.utils.book_append_sheet(book, XLSX.utils.aoa_to_sheet([[1], [2], [3]]), 'Tweede blad');
    XLSX.writeFile(book, file, { bookType: 'biff8', bookSST: sst });
}

function aoa(file, json) {
    const spec = JSON.parse(require('fs').readFileSync(json, 'utf8'));
    const sheet = XLSX.utils.aoa_to_sheet([]);
    spec.rows.forEach((row, r) => row.forEach((value, c) => {
        if (value === null || value === undefined) return;
        const ref = XLSX.utils.encode_cell({ r, c });
        if (typeof value === 'object' && value.d) {
            const [y, m, d] = value.d.split('-').map(Number);
            const serial = (Date.UTC(y, m - 1, d) - Date.UTC(1899, 11, 30)) / 86400000;
            sheet[ref] = { t: 'n', v: serial, z: 'dd-mm-yyyy' };
        } else if (typeof value === 'number') {
            sheet[ref] = { t: 'n', v: value };
        } else {
            sheet[ref] = { t: 's', v: String(value) };
        }
    }));
    const columns = Math.max(1, ...spec.rows.map((row) => row.length));
    sheet['!ref'] = XLSX.utils.encode_range({ s: { r: 0, c: 0 }, e: { r: spec.rows.length - 1, c: columns - 1 } });
    const book = XLSX.utils.book_new();
    XLSX.utils.book_append_sheet(book, sheet, spec.sheet || 'Blad1');
    XLSX.writeFile(book, file, { bookType: 'biff8' });
}

const [command, file, option] = process.argv.slice(2);
if (command === 'dump') dump(file);
else if (command === 'write') write(file, option === 'sst');
else if (command === 'aoa') aoa(file, option);
else {
    process.stderr.write('usage: xlsx-tool.js dump FILE | write FILE [sst] | aoa FILE JSON\n');
    process.exit(2);
}
