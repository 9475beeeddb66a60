// The page in a real browser: Debian's chromium, headless. Every list goes in
// through the page's file input, as a user gives it, and every file the page
// makes is caught as a download and compared with what the program itself
// writes from the same bytes.
import assert from 'node:assert/strict';
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { pathToFileURL } from 'node:url';
import { crc32 } from 'node:zlib';

import {
  builtPageDir,
  catchDownloads,
  launchBrowser,
  missingTools,
  nativeConversion,
  nativeDatabase,
  nativeListing,
  nativeRefusal,
  servePage,
  sourceDir,
} from './browser.mjs';

const example = join(sourceDir, 'examples', 'world.txt');
const listCorpus = join(sourceDir, 'tests', 'fuzz', 'corpus', 'list_to_database');
const databaseCorpus = join(sourceDir, 'tests', 'fuzz', 'corpus', 'database_listing');
// Real city names in UTF-8, for the character sets.
const utf8Cities = join(sourceDir, 'tests', 'web', 'world_utf8.txt');
// The list fuzzer's workbooks, marked by a first byte 0x03, are its own.
const lists = [example, utf8Cities, ...readdirSync(listCorpus).sort().map((name) => join(listCorpus, name))
  .filter((list) => readFileSync(list)[0] !== 0x03)];
// Lists that LibreOffice saved as CSV, with commas and with semicolons.
const spreadsheetLists = ['spreadsheet_comma.csv', 'spreadsheet_semicolon.csv'].map((name) =>
  join(sourceDir, 'tests/list/fixtures', name));
// Spreadsheets' own files, as LibreOffice, openpyxl and odfpy wrote them.
const sheetFixtures = join(sourceDir, 'tests', 'sheet', 'fixtures');
const workbooks = ['libreoffice.xlsx', 'libreoffice.ods', 'openpyxl.xlsx', 'odfpy.ods'].map((name) =>
  join(sheetFixtures, name));
// The "Unicode text" (UTF-16, tab-separated) LibreOffice saves, read as CSV.
const unicodeText = join(sourceDir, 'tests/list/fixtures/unicode_text.txt');
const databases = readdirSync(databaseCorpus).sort().map((name) => join(databaseCorpus, name));
const screenshot = join(sourceDir, 'build-web', 'page.png');

// The program's options for each character set the page offers.
const charsetOptions = {
  bytes: [],
  'palm-latin': ['--charset', 'palm-latin'],
  'shift-jis': ['--charset', 'shift-jis'],
};

// Where the program's warnings name one of its options, the page's name the
// page's own control: the program's clause and the page's, for each.
const pageClauses = [
  ['convert it with --charset palm-latin (English and Western European handhelds) or --charset shift-jis ' +
    '(Japanese ones)',
  'choose Palm Latin under Handheld\'s character set (English and Western European handhelds), or Shift-JIS for ' +
    'Japanese ones'],
  ['read the list with --csv, or name the file .csv', 'name the file .csv and choose it again'],
  ['read it with --csv, or name it .csv', 'name the file .csv and choose it again'],
  ['convert with --zones, which reads it so', 'choose Read zone names, which reads it so'],
  ['--zones reads it as ', 'with Read zone names it is read as '],
  ['as without --zones', 'as without Read zone names'],
  ['converts back to the same minutes with --zones.', 'converts back to the same minutes with Read zone names.'],
];

// The program's warnings `text` as the page words them.
function inPageWords(text) {
  return pageClauses.reduce((words, [program, page]) => words.replaceAll(program, page), text);
}

// The same for a pasted list, which has no file name to change.
function inPasteWords(text) {
  return inPageWords(text.replaceAll('read the list with --csv, or name the file .csv',
    'choose Read as comma-separated values above the table'));
}

const skip = missingTools();
const pageErrors = [];

// Runs `action` and waits until the page has shown the result of a new run;
// resolves to what the page shows.
async function afterRun(page, action) {
  const runs = await page.evaluate(() => Number(document.body.dataset.runs || 0));
  await action();
  await page.waitForFunction((before) => Number(document.body.dataset.runs || 0) > before, { timeout: 10000 }, runs);
  return page.evaluate(() => ({
    state: document.body.dataset.state,
    summary: document.getElementById('summary').textContent,
    messages: [...document.querySelectorAll('#messages li')].map((item) => ({
      severity: item.className,
      text: item.textContent,
    })),
    tableHidden: document.getElementById('cities').hidden,
    headings: [...document.querySelectorAll('#cities [role="columnheader"]')].map((cell) => cell.textContent),
    rows: [...document.querySelectorAll('#cities .body [role="row"]')].map((row) =>
      [...row.children].map((cell) => cell.textContent)),
    // Each row's warnings, one text each, and whether it is a line without a city.
    rowWarnings: [...document.querySelectorAll('#cities .body [role="row"]')].map((row) =>
      [...row.querySelectorAll('p')].map((paragraph) => paragraph.textContent)),
    noteRows: [...document.querySelectorAll('#cities .body [role="row"]')].map((row) =>
      row.classList.contains('note')),
    // How a pasted list was read, and the control that reads it otherwise.
    reading: document.getElementById('reading').hidden ? null : {
      text: document.getElementById('reading-text').textContent,
      control: document.getElementById('reading-switch').textContent,
    },
    databaseButton: document.getElementById('download-database').disabled,
    listingButton: document.getElementById('download-listing').disabled,
    csvListingButton: document.getElementById('download-csv-listing').disabled,
  }));
}

// Chooses the character set `charset` and waits for the list or database
// shown, if any, to be read again in it.
async function chooseCharset(page, charset) {
  if (await page.$eval('#charset', (select) => select.value) === charset) return;
  if (await page.evaluate(() => document.body.dataset.runs === undefined)) {
    await page.select('#charset', charset);
  } else {
    await afterRun(page, () => page.select('#charset', charset));
  }
}

// Writes `text` to a file `name` of a fresh folder, in `encoding`, and
// returns its path.
function writeList(name, text, encoding = 'utf8') {
  const file = join(mkdtempSync(join(tmpdir(), 'zelvorn-list-')), name);
  writeFileSync(file, Buffer.from(text, encoding));
  return file;
}

function numRecords(database) {
  return database.readUInt16BE(76);
}

// The warnings the page shows beside each line, as the program prints them
// for the list `listName`: "<list>:<line>: warning: <text>", one a line.
function shownWarnings(shown, listName) {
  const line = shown.headings.indexOf('Line');
  return shown.rows.flatMap((row, i) =>
    // A warning about the list as a whole is in a row without a line, and
    // the program prints it without one.
    shown.rowWarnings[i].map((text) => `${listName}${row[line] ? `:${row[line]}` : ''}: warning: ${text}\n`)).join('');
}

// Pastes `text` into the paste box in place of what it holds.
async function paste(page, text) {
  await page.$eval('#list-text', (area, pasted) => {
    area.value = pasted;
    area.dispatchEvent(new InputEvent('input', { inputType: 'insertFromPaste', data: pasted, bubbles: true }));
  }, text);
}

// A ZIP archive of one file stored as it is, `name` holding `contents`.
function zipOf(name, contents) {
  const data = Buffer.from(contents);
  const fileName = Buffer.from(name);
  // A header of `size` bytes: its signature, the version needed at
  // `versionAt`, and the entry's checksum, sizes and name length from `at`.
  const header = (size, signature, versionAt, at) => {
    const bytes = Buffer.alloc(size);
    bytes.writeUInt32LE(signature, 0);
    bytes.writeUInt16LE(10, versionAt);
    [crc32(data), data.length, data.length].forEach((value, i) => bytes.writeUInt32LE(value, at + 4 * i));
    bytes.writeUInt16LE(fileName.length, at + 12);
    return bytes;
  };
  const local = header(30, 0x04034b50, 4, 14);
  const central = header(46, 0x02014b50, 6, 16);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(1, 8);
  end.writeUInt16LE(1, 10);
  end.writeUInt32LE(central.length + fileName.length, 12);
  end.writeUInt32LE(local.length + fileName.length + data.length, 16);
  return Buffer.concat([local, fileName, data, central, fileName, end]);
}

// Drops `bytes` on the page as a file named `name`, as a file manager would.
async function drop(page, bytes, name) {
  await page.evaluate((data, fileName) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([new Uint8Array(data)], fileName));
    document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, [...bytes], name);
}

// Chromium lets one tab download only so many files (ten) before it asks the
// user, which a headless browser cannot; each file of a corpus is therefore
// converted in a tab of its own.
async function inNewTab(browser, url, work) {
  const tab = await browser.newPage();
  tab.on('pageerror', (error) => pageErrors.push(error.message));
  try {
    await tab.goto(url);
    await tab.waitForFunction(() => ['ready', 'failed'].includes(document.body.dataset.state));
    return await work(tab, await catchDownloads(tab));
  } finally {
    await tab.close();
  }
}

// Without chromium or the builds the whole suite is skipped, with the reason.
describe('the page in headless chromium', { skip: skip ?? false }, () => {
  let server;
  let browser;
  let page;
  let download;

  before(async () => {
    server = await servePage();
    browser = await launchBrowser();
    page = await browser.newPage();
    page.on('pageerror', (error) => pageErrors.push(error.message));
    await page.setViewport({ width: 1100, height: 900 });
    await page.goto(server.url);
    await page.waitForFunction(() => document.body.dataset.state === 'ready');
    download = await catchDownloads(page);
  });

  after(async () => {
    await browser?.close();
    await server?.close();
    assert.deepEqual(pageErrors, [], 'the page threw');
  });

  test('converts each list to the database the program writes, in each character set', async () => {
    const charsets = await page.$$eval('#charset option', (options) => options.map((option) => option.value));
    for (const charset of charsets) assert.ok(charset in charsetOptions, `no program options for ${charset}`);
    for (const [charset, list] of charsets.flatMap((charset) => lists.map((list) => [charset, list]))) {
      const bytes = readFileSync(list);
      const native = nativeConversion(bytes, { name: basename(list), options: charsetOptions[charset] });
      const expected = native.database;
      await inNewTab(browser, server.url, async (page, download) => {
        await page.select('#charset', charset);
        const shown = await afterRun(page, async () => (await page.$('#list-file')).uploadFile(list));
        assert.equal(shown.state, 'converted', `${list}: ${shown.summary}`);
        assert.deepEqual(shown.messages, [], list);
        assert.equal(shown.noteRows.filter((note) => !note).length, numRecords(expected), list);
        assert.match(shown.summary, new RegExp(`: ${numRecords(expected)} of 512 cities`), list);
        // The program's warnings, each beside its line, in the page's words.
        const warnings = shownWarnings(shown, basename(list));
        assert.equal(warnings, inPageWords(native.stderr), list);
        assert.doesNotMatch(warnings, / --[a-z]/, `${list}: the page names an option of the program`);

        const file = await download(() => page.click('#download-database'));
        assert.equal(file.name, basename(list).replace(/\.txt$/, '.pdb'), list);
        assert.ok(file.bytes.equals(expected), `${list}: the page's database differs from the program's`);
      });
    }
  });

  test('reads a spreadsheet\'s .csv list and its Unicode text as the program does, the ending in any case', async () => {
    // The same list named .CSV, as Windows and spreadsheets may name it.
    const upperDir = mkdtempSync(join(tmpdir(), 'zelvorn-upper-'));
    const upper = join(upperDir, basename(spreadsheetLists[0]).replace(/\.csv$/, '.CSV'));
    copyFileSync(spreadsheetLists[0], upper);
    for (const list of [...spreadsheetLists, upper, unicodeText]) {
      const native = nativeConversion(readFileSync(list), { name: basename(list), options: charsetOptions['palm-latin'] });
      await inNewTab(browser, server.url, async (page, download) => {
        await page.select('#charset', 'palm-latin');
        const shown = await afterRun(page, async () => (await page.$('#list-file')).uploadFile(list));
        assert.equal(shown.state, 'converted', `${list}: ${shown.summary}`);
        assert.match(shown.summary, new RegExp(`: ${numRecords(native.database)} of 512 cities`), list);
        // The header row skipped is a note, as the program prints it, and no
        // row's warning.
        const notes = native.stderr.split('\n').filter((line) => line.includes(': note: '));
        assert.equal(notes.length, 1, native.stderr);
        assert.deepEqual(shown.messages.filter((message) => message.severity === 'note').map((message) => message.text),
          notes, list);
        assert.ok(shown.rowWarnings.flat().every((text) => !text.includes('header')), list);
        const file = await download(() => page.click('#download-database'));
        assert.equal(file.name, basename(list).replace(/\.(csv|txt)$/i, '.pdb'), list);
        assert.ok(file.bytes.equals(native.database), `${list}: the page's database differs from the program's`);
      });
    }
  });

  test('reads a spreadsheet\'s own file, chosen or dropped, as the program does', async () => {
    for (const [workbook, how] of workbooks.flatMap((file) => [[file, 'chosen'], [file, 'dropped']])) {
      const name = basename(workbook);
      const native = nativeConversion(readFileSync(workbook), { name, options: charsetOptions['palm-latin'] });
      await inNewTab(browser, server.url, async (page, download) => {
        await page.select('#charset', 'palm-latin');
        const shown = await afterRun(page, async () => (how === 'chosen'
          ? (await page.$('#list-file')).uploadFile(workbook)
          : drop(page, readFileSync(workbook), name)));
        assert.equal(shown.state, 'converted', `${name}: ${shown.summary}`);
        assert.match(shown.summary, new RegExp(`: ${numRecords(native.database)} of 512 cities`), name);
        assert.equal(shown.noteRows.filter((note) => !note).length, numRecords(native.database), name);
        // The program's warnings, each beside its row; the one about the
        // workbook as a whole (its other sheets) comes first on the page.
        const warnings = native.stderr.split('\n').filter((line) => line.includes(': warning: ')).map((line) => `${line}\n`);
        assert.deepEqual(shownWarnings(shown, name).split(/(?<=\n)/).filter(Boolean).sort(),
          warnings.map(inPageWords).sort(), name);
        assert.match(shownWarnings(shown, name), /: warning: the workbook has 2 sheets; only the first, ".+", is read\n/);
        const file = await download(() => page.click('#download-database'));
        assert.equal(file.name, name.replace(/\.(xlsx|ods)$/, '.pdb'), name);
        assert.ok(file.bytes.equals(native.database), `${name} (${how}): the page's database differs from the program's`);
      });
    }
  });

  test('refuses a spreadsheet it cannot read with the program\'s one line, and offers nothing', async () => {
    for (const name of ['libreoffice.xls', 'cities.fods']) {
      const bytes = readFileSync(join(sheetFixtures, name));
      const native = nativeRefusal(bytes, name);
      const shown = await afterRun(page, () => drop(page, bytes, name));
      assert.equal(shown.state, 'failed', name);
      assert.deepEqual(shown.messages, [{ severity: 'error', text: native }], name);
      assert.equal(shown.databaseButton, true, name);
    }
  });

  test('reads zone names at the date given, with the note beside the table, as --zones does', async () => {
    const dir = mkdtempSync(join(tmpdir(), 'zelvorn-zones-'));
    const list = join(dir, 'zones.txt');
    writeFileSync(list, 'Zurich\tEurope/Zurich\nNew York\tamerica/new_york\tNYC\nKathmandu\t+5:45\nDelhi\tIST\n');
    const native = nativeConversion(readFileSync(list), { name: 'zones.txt', options: ['--zones', '--date', '2026-12-25'] });
    const [warnings, note] = [native.stderr.split('\n').filter((line) => line.includes(': warning: ')),
      native.stderr.split('\n').find((line) => line.includes(': note: '))];
    assert.match(note, /^zones.txt: note: offsets are those of 2026-12-25; New York \(America\/New_York\) changes/);
    await inNewTab(browser, server.url, async (page, download) => {
      // Today is the date the page starts with.
      const shownDate = await page.$eval('#date', (input) => input.value);
      assert.match(shownDate, /^\d{4}-\d{2}-\d{2}$/);
      await page.click('#zones');
      await page.$eval('#date', (input) => { input.value = '2026-12-25'; });
      const shown = await afterRun(page, async () => (await page.$('#list-file')).uploadFile(list));
      assert.equal(shown.state, 'converted', shown.summary);
      assert.deepEqual(shown.messages, [{ severity: 'note', text: note }]);
      assert.equal(shownWarnings(shown, 'zones.txt'), inPageWords(warnings.map((line) => `${line}\n`).join('')));
      const label = shown.headings.indexOf('Label');
      assert.deepEqual(shown.rows.map((row) => row[label]), ['CET', 'NYC', '', '']);
      const file = await download(() => page.click('#download-database'));
      assert.ok(file.bytes.equals(native.database), 'the page\'s database differs from the program\'s');

      // Another day reads the list again, and without zones it is read as ever.
      const summer = await afterRun(page, () => page.$eval('#date', (input) => {
        input.value = '2026-07-01';
        input.dispatchEvent(new Event('change'));
      }));
      assert.deepEqual(summer.rows.map((row) => row[label]), ['CEST', 'NYC', '', '']);
      const plain = await afterRun(page, () => page.click('#zones'));
      assert.deepEqual(plain.messages, []);
      assert.equal(shownWarnings(plain, 'zones.txt'), inPageWords(nativeConversion(readFileSync(list), { name: 'zones.txt' }).stderr));
    });
  });

  test('shows the cities of the example as the database stores them', async () => {
    const shown = await afterRun(page, async () => (await page.$('#list-file')).uploadFile(example));
    assert.deepEqual(shown.headings, ['Line', 'Name', 'Hours as written', 'Minutes stored', 'UTC offset', 'Label']);
    assert.equal(shown.summary, 'world.txt: 41 of 512 cities.');
    // The listing of the program's own database gives each row's name, hours and label.
    const listing = nativeListing(nativeDatabase(readFileSync(example)), 'world.pdb').stdout.toString();
    const expected = listing.trimEnd().split('\n').map((line) => line.split('\t'));
    const written = readFileSync(example, 'utf8').split('\n');
    assert.equal(shown.rows.length, expected.length);
    shown.rows.forEach(([line, name, writtenHours, minutes, offset, label], i) => {
      const [listedName, hours, listedLabel = ''] = expected[i];
      assert.equal(written[Number(line) - 1].split('\t')[0], name, `line ${line}`);
      assert.equal(writtenHours, written[Number(line) - 1].split('\t')[1], `line ${line}`);
      assert.equal(name, listedName);
      assert.equal(Number(minutes), Math.round(Number(hours) * 60), `${name}: ${hours} hours`);
      assert.equal(offset.replace('\u2212', '-').replace(/^\+/, ''),
        `${Number(hours) < 0 ? '-' : ''}${Math.floor(Math.abs(hours))}:${Math.abs(hours) % 1 ? '30' : '00'}`);
      assert.equal(label, listedLabel);
    });
    mkdirSync(join(sourceDir, 'build-web'), { recursive: true });
    await page.setViewport({ width: 1100, height: 1250 });
    await page.screenshot({ path: screenshot });
    await page.setViewport({ width: 1100, height: 900 });
  });

  test('converts a pasted list and names the database after the base name', async () => {
    await chooseCharset(page, 'bytes');
    const text = 'Springfield\t-3.5\tX1\nAuckland\t12\tNZ\n';
    await page.click('#base-name', { clickCount: 3 });
    await page.type('#base-name', 'pasted');
    await page.$eval('#list-text', (area) => {
      area.value = '';
    });
    const shown = await afterRun(page, () => page.type('#list-text', text, { delay: 0 }).then(() => {}));
    assert.equal(shown.state, 'converted');
    const file = await download(() => page.click('#download-database'));
    assert.equal(file.name, 'pasted.pdb');
    assert.ok(file.bytes.equals(nativeDatabase(Buffer.from(text))));
    assert.deepEqual(shown.rows.at(-1).slice(0, 4), ['2', 'Auckland', '12', '720']);
  });

  test('shows the program\'s warnings about odd hours beside their lines, and lines without a city', async () => {
    await chooseCharset(page, 'bytes');
    const long = `${'A'.repeat(1100)}\t1\tLONG\n`;
    const text = `Delhi\t+5:30\tIN\n\nKathmandu\t5.75\tNP\nLondon\t\tGMT\n${long}Oslo\t1\tNO\n`;
    const native = nativeConversion(Buffer.from(text), { name: 'odd.txt' });
    const file = join(mkdtempSync(join(tmpdir(), 'zelvorn-odd-')), 'odd.txt');
    writeFileSync(file, text);
    const shown = await afterRun(page, async () => (await page.$('#list-file')).uploadFile(file));
    assert.equal(shown.state, 'converted');
    assert.equal(shownWarnings(shown, 'odd.txt'), inPageWords(native.stderr));
    assert.deepEqual(shown.headings,
      ['Line', 'Name', 'Hours as written', 'Minutes stored', 'UTC offset', 'Label', 'Warnings']);
    // Line, name, hours as written, minutes, label: the blank line 2 has no
    // row, and the long line's second piece is a city of line 5 too, whose
    // warnings stand beside the line's first row.
    assert.deepEqual(shown.rows.map(([line, name, hours, minutes, , label]) => [line, name, hours, minutes, label]), [
      ['1', 'Delhi', '+5:30', '-31416', 'IN'],
      ['3', 'Kathmandu', '5.75', '300', 'NP'],
      ['4', 'London', 'GMT', '26488', ''],
      ['5', 'A'.repeat(31), '', '0', ''],
      ['5', 'A'.repeat(31), '1', '60', 'LONG'],
      ['6', 'Oslo', '1', '60', 'NO'],
    ]);
    assert.deepEqual(shown.rowWarnings[0],
      ['hours "+5:30" is not a number of hours; stored as -31416 minutes (write 5.5 for UTC+5:30, or choose Read ' +
        'zone names, which reads it so)']);
    assert.deepEqual(shown.rowWarnings[1], ['hours "5.75" have a fraction other than .0 or .5; stored as 300 minutes ' +
      '(UTC+5), as the list holds whole and half hours only; with Read zone names it is read as UTC+5:45']);
    assert.match(shown.rowWarnings[2][0], /^hours "GMT" is not a number of hours; .*two tabs in a row count as one/);
    assert.ok(shown.rowWarnings[3].some((warning) => warning.startsWith('the line is longer than 1023 characters')));
    assert.deepEqual(shown.rowWarnings[5], []);
    assert.match(shown.summary, /^odd\.txt: 6 of 512 cities, \d+ warnings\.$/);
  });

  test('counts a full list against the 512 limit and shows where reading stopped', async () => {
    await chooseCharset(page, 'bytes');
    const text = Array.from({ length: 520 }, (_, i) => `C${i + 1}\t1\tL\n`).join('');
    const native = nativeConversion(Buffer.from(text), { name: 'full.txt' });
    const file = join(mkdtempSync(join(tmpdir(), 'zelvorn-full-')), 'full.txt');
    writeFileSync(file, text);
    const shown = await afterRun(page, async () => (await page.$('#list-file')).uploadFile(file));
    assert.equal(shown.summary, 'full.txt: 512 of 512 cities (the database is full), 1 warning.');
    assert.equal(shownWarnings(shown, 'full.txt'), inPageWords(native.stderr));
    assert.equal(shown.rows.length, 513);
    assert.deepEqual(shown.noteRows.indexOf(true), 512);
    assert.deepEqual(shown.rows[512].slice(0, 2), ['513', 'no city']);
    assert.match(shown.rowWarnings[512][0], /^the list has more than 512 cities; reading stopped here/);
  });

  test('lists each database as the program does, or refuses it with the program\'s reason', async () => {
    for (const database of databases) {
      const name = basename(database);
      const native = nativeListing(readFileSync(database), name);
      await inNewTab(browser, server.url, async (page, download) => {
        await page.select('#charset', 'bytes');
        const shown = await afterRun(page, async () => (await page.$('#database-file')).uploadFile(database));
        if (native.status === 0) {
          assert.equal(shown.state, 'listed', `${name}: ${shown.summary}`);
          const file = await download(() => page.click('#download-listing'));
          assert.equal(file.name, name.replace(/\.pdb$/, '.txt'));
          assert.ok(file.bytes.equals(native.stdout), `${name}: the page's listing differs from the program's`);
          const csv = await download(() => page.click('#download-csv-listing'));
          assert.equal(csv.name, name.replace(/\.pdb$/, '.csv'));
          assert.ok(csv.bytes.equals(nativeListing(readFileSync(database), name, ['--csv']).stdout),
            `${name}: the page's CSV listing differs from the program's`);
          // Each of the program's warnings, "<database>: record <n>: warning:
          // <text>", stands in its record's row, in the same order.
          const record = shown.headings.indexOf('Record');
          const expectedWarnings = inPageWords(native.stderr).split('\n').filter((line) => line !== '');
          const shownWarnings = shown.rows.flatMap((row, i) =>
            shown.rowWarnings[i].map((text) => ({ record: row[record], text })));
          assert.equal(shownWarnings.length, expectedWarnings.length, name);
          shownWarnings.forEach(({ record, text }, i) => {
            assert.equal(expectedWarnings[i], `${name}: record ${record}: warning: ${text}`, name);
          });
        } else {
          assert.equal(shown.state, 'refused', name);
          assert.deepEqual(shown.messages, [{ severity: 'error', text: native.stderr.trimEnd() }], name);
        }
      });
    }
  });

  test('lists a database in its character set as the program does, names shown as written', async () => {
    for (const charset of ['palm-latin', 'shift-jis']) {
      const database = nativeDatabase(readFileSync(utf8Cities), charsetOptions[charset]);
      const native = nativeListing(database, 'world_utf8.pdb', charsetOptions[charset]);
      assert.equal(native.status, 0);
      const file = join(mkdtempSync(join(tmpdir(), 'zelvorn-charset-')), 'world_utf8.pdb');
      writeFileSync(file, database);
      await inNewTab(browser, server.url, async (page, download) => {
        await page.select('#charset', charset);
        const shown = await afterRun(page, async () => (await page.$('#database-file')).uploadFile(file));
        assert.equal(shown.state, 'listed', `${charset}: ${shown.summary}`);
        const name = shown.headings.indexOf('Name');
        const listedNames = native.stdout.toString('utf8').split('\n').filter((line) => line !== '')
          .map((line) => line.split('\t')[0]);
        assert.deepEqual(shown.rows.map((row) => row[name]), listedNames, charset);
        const listing = await download(() => page.click('#download-listing'));
        assert.ok(listing.bytes.equals(native.stdout), `${charset}: the page's listing differs from the program's`);
        const csv = await download(() => page.click('#download-csv-listing'));
        assert.equal(csv.name, 'world_utf8.csv');
        assert.ok(csv.bytes.equals(nativeListing(database, 'world_utf8.pdb', [...charsetOptions[charset], '--csv']).stdout),
          `${charset}: the page's CSV listing differs from the program's`);
      });
    }
    // Zürich and the ó of Łódź are in Palm Latin; Ł and ź are not, and are stored as their nearest letters.
    const latin = nativeListing(nativeDatabase(readFileSync(utf8Cities), charsetOptions['palm-latin']), 'w.pdb',
      charsetOptions['palm-latin']).stdout.toString('utf8');
    assert.match(latin, /^Zürich\t1\tZRH\n/);
    assert.match(latin, /\nLódz\t1\tLCJ\n/);
  });

  test('refuses a damaged database dropped on the page, saying why', async () => {
    const world = readFileSync(join(databaseCorpus, 'world.pdb'));
    const damaged = [
      ['cut.pdb', world.subarray(0, 100)],
      ['creator.pdb', Buffer.concat([world.subarray(0, 64), Buffer.from('Xxxx'), world.subarray(68)])],
      ['empty.pdb', Buffer.alloc(0)],
    ];
    for (const [name, bytes] of damaged) {
      const native = nativeListing(bytes, name);
      assert.notEqual(native.status, 0, name);
      const shown = await afterRun(page, () => drop(page, bytes, name));
      assert.equal(shown.state, 'refused', name);
      assert.equal(shown.summary, `${name} was refused.`);
      assert.deepEqual(shown.messages, [{ severity: 'error', text: native.stderr.trimEnd() }], name);
      assert.match(shown.messages[0].text, new RegExp(`^Error: ${name} is not a city database: .+!$`));
      assert.equal(shown.tableHidden, true, name);
      assert.equal(shown.listingButton, true, `${name}: a refused database offers no listing`);
      assert.equal(shown.csvListingButton, true, `${name}: a refused database offers no CSV listing`);
    }
  });

  test('a dropped list is converted like a chosen one', async () => {
    await chooseCharset(page, 'bytes');
    const bytes = readFileSync(join(listCorpus, 'crlf.txt'));
    const shown = await afterRun(page, () => drop(page, bytes, 'dropped.txt'));
    assert.equal(shown.state, 'converted');
    const file = await download(() => page.click('#download-database'));
    assert.equal(file.name, 'dropped.pdb');
    assert.ok(file.bytes.equals(nativeDatabase(bytes)));
  });

  test('every control is reached with the keyboard and has a label', async () => {
    await page.goto(server.url);
    await page.waitForFunction(() => document.body.dataset.state === 'ready');
    const reached = new Set();
    for (let i = 0; i < 20; i += 1) {
      // Tab types a tab in the paste box, which Escape, then Tab, leave.
      if (reached.has('list-text') && await page.evaluate(() => document.activeElement?.id === 'list-text')) {
        await page.keyboard.press('Escape');
      }
      await page.keyboard.press('Tab');
      const id = await page.evaluate(() => document.activeElement?.id);
      if (id) reached.add(id);
    }
    for (const id of ['list-file', 'list-text', 'base-name', 'charset', 'zones', 'date', 'database-file']) {
      assert.ok(reached.has(id), `Tab never reaches #${id}`);
    }
    const unlabelled = await page.evaluate(() =>
      [...document.querySelectorAll('input, textarea, select')].filter((control) => control.labels.length === 0)
        .map((control) => control.id));
    assert.deepEqual(unlabelled, []);

    // A list typed and then downloaded with Enter on the focused button.
    await page.focus('#list-text');
    await afterRun(page, () => page.keyboard.type('Oslo\t1\tNO\n'));
    await page.focus('#download-database');
    const file = await download(() => page.keyboard.press('Enter'));
    assert.ok(file.bytes.equals(nativeDatabase(Buffer.from('Oslo\t1\tNO\n'))));
  });

  test('fits a phone\'s width: each city a card inside the screen, each warning in its card', async () => {
    const odd = writeList('phone.txt', 'Delhi\t+5:30\tIN\nZ\xfcrich\t1\tZRH\nLlanfairpwllgwyngyllgogerychwyrndrobwll\t0\tGWYNEDD-WALES\n' +
      'London\t\tGMT\nSan Cristobal de las Casas, Chiapas\t-6\tMEXICO\n', 'latin1');
    const cases = [
      { width: 360, file: example, input: '#list-file', state: 'converted' },
      { width: 390, file: example, input: '#list-file', state: 'converted' },
      { width: 390, file: odd, input: '#list-file', state: 'converted', charset: 'bytes' },
      { width: 390, file: odd, input: '#list-file', state: 'converted', charset: 'palm-latin' },
      { width: 360, file: join(databaseCorpus, 'world.pdb'), input: '#database-file', state: 'listed' },
      { width: 390, file: join(databaseCorpus, 'world.pdb'), input: '#database-file', state: 'listed' },
    ];
    for (const { width, file, input, state, charset = 'palm-latin' } of cases) {
      const what = `${basename(file)} in ${charset} at ${width} px`;
      const phone = await browser.newPage();
      await phone.setViewport({ width, height: 740, isMobile: true, hasTouch: true });
      await phone.goto(server.url);
      await phone.waitForFunction(() => document.body.dataset.state === 'ready');
      await phone.select('#charset', charset);
      const shown = await afterRun(phone, async () => (await phone.$(input)).uploadFile(file));
      assert.equal(shown.state, state, what);
      const seen = await phone.evaluate(() => {
        const width = document.documentElement.clientWidth;
        // What is clipped away is for screen readers and takes no room.
        const clipped = (item) => item.closest('.head') !== null || getComputedStyle(item).clipPath !== 'none';
        const inside = (rect, box) => rect.left >= box.left - 0.5 && rect.right <= box.right + 0.5;
        const screen = { left: 0, right: width };
        const wide = [...document.body.querySelectorAll('*')].filter((item) => {
          const rect = item.getBoundingClientRect();
          return rect.width > 0 && !clipped(item) && !inside(rect, screen);
        }).map((item) => `${item.tagName.toLowerCase()}#${item.id}.${item.className}: ${item.textContent.slice(0, 40)}`);
        const rows = [...document.querySelectorAll('#cities .body [role="row"]')];
        // Each cell with something in it, and each warning, is seen within its row's card.
        const unseen = rows.flatMap((row) => {
          const card = row.getBoundingClientRect();
          return [...row.children, ...row.querySelectorAll('p')].filter((item) => item.textContent !== '')
            .filter((item) => {
              const rect = item.getBoundingClientRect();
              return rect.height === 0 || !inside(rect, card) || rect.top < card.top || rect.bottom > card.bottom + 0.5;
            }).map((item) => `${item.className}: ${item.textContent}`);
        });
        const titled = rows.every((row) => [...row.children].every((item) => item.classList.contains('name') ||
          getComputedStyle(item, '::before').content.includes(item.dataset.title)));
        return { scrollWidth: document.documentElement.scrollWidth, wide, unseen, titled, cards: rows.length };
      });
      assert.ok(seen.scrollWidth <= width, `${what}: the page is ${seen.scrollWidth} px wide`);
      assert.deepEqual(seen.wide, [], `${what}: wider than the screen`);
      assert.deepEqual(seen.unseen, [], `${what}: not within its card`);
      assert.ok(seen.titled, `${what}: a cell without its column's title`);
      assert.equal(seen.cards, shown.rows.length, what);
      await phone.close();
    }
  });

  test('types a tab in the paste box, and leaves it after Escape, then Tab', async () => {
    await inNewTab(browser, server.url, async (tab, download) => {
      const help = await tab.$eval('#list-text', (area) => document.getElementById(area.getAttribute('aria-describedby'))
        .textContent.replace(/\s+/g, ' '));
      assert.match(help, /press Escape, then Tab/);
      await tab.focus('#list-text');
      await afterRun(tab, () => tab.keyboard.type('Oslo'));
      for (const key of ['Tab', '1', 'Tab', 'N', 'O']) await tab.keyboard.press(key);
      const at = () => tab.evaluate(() => ({ focused: document.activeElement.id, text: document.getElementById('list-text').value }));
      assert.deepEqual(await at(), { focused: 'list-text', text: 'Oslo\t1\tNO' });
      await tab.keyboard.press('Escape');
      await tab.keyboard.press('Tab');
      assert.equal((await at()).focused, 'base-name');
      // Back in the box, Tab types a tab again.
      await tab.keyboard.down('Shift');
      await tab.keyboard.press('Tab');
      await tab.keyboard.up('Shift');
      assert.equal((await at()).focused, 'list-text');
      await tab.keyboard.press('End');
      await tab.keyboard.press('Tab');
      assert.deepEqual(await at(), { focused: 'list-text', text: 'Oslo\t1\tNO\t' });
      const file = await download(() => tab.click('#download-database'));
      assert.ok(file.bytes.equals(nativeDatabase(Buffer.from('Oslo\t1\tNO\t'), charsetOptions['palm-latin'])));
    });
  });

  test('offers only the file of what it shows, named after the list it came from', async () => {
    const world = join(databaseCorpus, 'world.pdb');
    const cut = readFileSync(world).subarray(0, 100);
    const pasted = 'Oslo\t1\tNO\n';
    const steps = [
      { what: 'a chosen list', act: (tab) => tab.$('#list-file').then((input) => input.uploadFile(example)),
        state: 'converted', baseName: 'world', database: 'world.pdb', listing: null, list: readFileSync(example) },
      { what: 'a listed database', act: (tab) => tab.$('#database-file').then((input) => input.uploadFile(world)),
        state: 'listed', baseName: 'world', database: null, listing: 'world.txt' },
      { what: 'a pasted list', act: (tab) => tab.type('#list-text', pasted),
        state: 'converted', baseName: 'cities', database: 'cities.pdb', listing: null, list: Buffer.from(pasted) },
      { what: 'a refused database', act: (tab) => drop(tab, cut, 'cut.pdb'),
        state: 'refused', baseName: 'cities', database: null, listing: null },
      { what: 'a dropped list', act: (tab) => drop(tab, readFileSync(join(listCorpus, 'crlf.txt')), 'dropped.txt'),
        state: 'converted', baseName: 'dropped', database: 'dropped.pdb', listing: null,
        list: readFileSync(join(listCorpus, 'crlf.txt')) },
      { what: 'a database listed after it', act: (tab) => tab.$('#database-file').then((input) => input.uploadFile(world)),
        state: 'listed', baseName: 'dropped', database: null, listing: 'world.txt' },
    ];
    await inNewTab(browser, server.url, async (tab, download) => {
      await tab.select('#charset', 'palm-latin');
      for (const step of steps) {
        const shown = await afterRun(tab, () => step.act(tab));
        assert.equal(shown.state, step.state, step.what);
        const offered = await tab.evaluate(() => ({
          baseName: document.getElementById('base-name').value,
          database: document.getElementById('download-database').textContent,
          listing: document.getElementById('download-listing').textContent,
          listFile: document.getElementById('list-file').files.length,
          databaseFile: document.getElementById('database-file').files.length,
        }));
        assert.equal(offered.baseName, step.baseName, step.what);
        assert.equal(shown.databaseButton, step.database === null, step.what);
        assert.equal(shown.listingButton, step.listing === null, step.what);
        assert.equal(shown.csvListingButton, step.listing === null, step.what);
        assert.equal(offered.database, `Download ${step.database ?? 'the database'}`, step.what);
        assert.equal(offered.listing, `Download ${step.listing ?? 'the listing'}`, step.what);
        // A file input shows no file whose table is gone.
        if (step.state === 'listed') assert.equal(offered.listFile, 0, step.what);
        if (step.state === 'converted') assert.equal(offered.databaseFile, 0, step.what);
        if (step.database !== null) {
          const file = await download(() => tab.click('#download-database'));
          assert.equal(file.name, step.database, step.what);
          assert.ok(file.bytes.equals(nativeDatabase(step.list, charsetOptions['palm-latin'])), step.what);
        }
      }
      // A base name typed before pasting is kept.
      await tab.click('#base-name', { clickCount: 3 });
      await tab.type('#base-name', 'typed');
      await afterRun(tab, () => tab.type('#list-text', 'Rome\t1\tRM\n'));
      assert.equal(await tab.$eval('#download-database', (button) => button.textContent), 'Download typed.pdb');
    });
  });

  test('names its own controls where the program names an option', async () => {
    const cases = [
      { name: 'zurich.txt', list: 'Z\u00fcrich\t1\tZRH\n',
        warning: 'the name "Z\u00fcrich" is UTF-8, and the handheld shows its bytes in its own character set (said ' +
          'once for the list); choose Palm Latin under Handheld\'s character set (English and Western European ' +
          'handhelds), or Shift-JIS for Japanese ones' },
      { name: 'mark.txt', list: '\ufeffOslo\t1\tNO\n',
        warning: 'the list starts with a UTF-8 byte order mark, whose bytes become part of the first line\'s text; ' +
          'choose Palm Latin under Handheld\'s character set (English and Western European handhelds), or ' +
          'Shift-JIS for Japanese ones' },
      { name: 'comma.txt', list: 'London,0,GMT\n',
        warning: 'the line has no tab but reads like comma-separated values, so all of "London,0,GMT" is the name ' +
          'and the offset is 0 minutes; name the file .csv and choose it again' },
    ];
    await chooseCharset(page, 'bytes');
    for (const { name, list, warning } of cases) {
      const shown = await afterRun(page, async () => (await page.$('#list-file')).uploadFile(writeList(name, list)));
      assert.deepEqual(shown.rowWarnings.flat(), [warning], name);
    }
  });

  test('reads a pasted comma or semicolon list as CSV, says so, and as tab-separated lines on request', async () => {
    for (const [list, separator] of [[spreadsheetLists[0], 'commas'], [spreadsheetLists[1], 'semicolons']]) {
      const text = readFileSync(list, 'utf8');
      const asCsv = nativeConversion(Buffer.from(text), { name: 'cities.csv', options: charsetOptions['palm-latin'] });
      const asTab = nativeConversion(Buffer.from(text), { name: 'cities.txt', options: charsetOptions['palm-latin'] });
      await inNewTab(browser, server.url, async (tab, download) => {
        await tab.select('#charset', 'palm-latin');
        const readAsCsv = async (shown) => {
          assert.equal(shown.state, 'converted', list);
          assert.deepEqual(shown.reading, {
            text: `Read as comma-separated values, the cells parted by ${separator}.`,
            control: 'Read as tab-separated',
          }, list);
          assert.match(shown.summary, new RegExp(`^cities\\.csv: ${numRecords(asCsv.database)} of 512 cities`), list);
          // The header row skipped, as the program says of cities.csv, and
          // its warnings, each beside its line.
          const said = asCsv.stderr.split('\n');
          assert.deepEqual(shown.messages.map((message) => message.text), said.filter((line) => line.includes(': note: ')),
            list);
          assert.equal(shownWarnings(shown, 'cities.csv'),
            inPasteWords(said.filter((line) => line.includes(': warning: ')).map((line) => `${line}\n`).join('')), list);
          const file = await download(() => tab.click('#download-database'));
          assert.equal(file.name, 'cities.pdb');
          assert.ok(file.bytes.equals(asCsv.database), `${list}: the pasted CSV's database differs from the program's`);
        };
        await readAsCsv(await afterRun(tab, () => paste(tab, text)));

        // The control reads the paste as the program reads it without --csv,
        // and its warnings name the control that reads it back.
        const lines = await afterRun(tab, () => tab.click('#reading-switch'));
        assert.equal(lines.state, 'converted', list);
        assert.deepEqual(lines.reading, { text: 'Read as tab-separated lines.', control: 'Read as comma-separated values' });
        assert.equal(shownWarnings(lines, 'cities.txt'), inPasteWords(asTab.stderr), list);
        assert.match(lines.rowWarnings[0][0], /; choose Read as comma-separated values above the table$/);
        const file = await download(() => tab.click('#download-database'));
        assert.ok(file.bytes.equals(asTab.database), `${list}: the pasted lines' database differs from the program's`);

        await readAsCsv(await afterRun(tab, () => tab.click('#reading-switch')));
        // A choice of another character set reads the paste again as chosen.
        const again = await afterRun(tab, () => tab.click('#reading-switch'));
        assert.equal(again.reading.text, 'Read as tab-separated lines.');
        const bytes = await afterRun(tab, () => tab.select('#charset', 'bytes'));
        assert.equal(bytes.reading.text, 'Read as tab-separated lines.');
        // A new paste is read as it reads.
        await readAsCsv(await afterRun(tab, async () => {
          await tab.select('#charset', 'palm-latin');
          await paste(tab, text);
        }));
      });
    }
  });

  test('leaves a pasted tab-separated list as it is, and offers CSV where a line of it reads so', async () => {
    await inNewTab(browser, server.url, async (page, download) => {
      await page.select('#charset', 'bytes');
      const tabs = 'Washington, D.C.\t-5\tUS\nLondon\t0\tGMT\n';
      const plain = await afterRun(page, () => paste(page, tabs));
      assert.equal(plain.state, 'converted');
      assert.equal(plain.reading, null);
      assert.equal(plain.summary, 'cities.txt: 2 of 512 cities.');
      assert.deepEqual(plain.rowWarnings.flat(), []);
      assert.ok((await download(() => page.click('#download-database'))).bytes.equals(nativeDatabase(Buffer.from(tabs))));

      // A tab makes it a tab-separated list, whose line without one is read
      // as the program reads it, with the control to read it all as CSV.
      const mixed = 'London,0,GMT\nParis\t1\tCET\n';
      const native = nativeConversion(Buffer.from(mixed), { name: 'cities.txt' });
      const shown = await afterRun(page, () => paste(page, mixed));
      assert.deepEqual(shown.reading, { text: 'Read as tab-separated lines.', control: 'Read as comma-separated values' });
      assert.equal(shownWarnings(shown, 'cities.txt'), inPasteWords(native.stderr));
      const csv = await afterRun(page, () => page.click('#reading-switch'));
      assert.deepEqual(csv.reading, { text: 'Read as comma-separated values, the cells parted by commas.',
        control: 'Read as tab-separated' });
      const file = await download(() => page.click('#download-database'));
      assert.ok(file.bytes.equals(nativeConversion(Buffer.from(mixed), { name: 'cities.csv' }).database));
      // A file is read by its name, and says nothing of how.
      const chosen = await afterRun(page, async () => (await page.$('#list-file')).uploadFile(example));
      assert.equal(chosen.reading, null);
    });
  });

  test('refuses a file that holds no list with one line, clearing the table and both downloads', async () => {
    const pdf = Buffer.from('%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n');
    const cases = [
      { name: 'cities.pdf', bytes: pdf, what: 'it is a PDF document' },
      { name: 'icon.png', bytes: readFileSync(join(sourceDir, 'web', 'icon-192.png')), what: 'it is a PNG image' },
      { name: 'cities.zip', bytes: zipOf('cities.txt', 'Oslo\t1\tNO\n'),
        what: 'it is a ZIP archive, not an .xlsx or .ods workbook' },
      { name: 'world.txt', bytes: readFileSync(join(databaseCorpus, 'world.pdb')), what: 'it holds binary data, not text' },
    ];
    await chooseCharset(page, 'palm-latin');
    for (const { name, bytes, what } of cases) {
      for (const give of ['drop', 'choose']) {
        const full = await afterRun(page, () => paste(page, 'Oslo\t1\tNO\n'));
        assert.equal(full.tableHidden, false);
        assert.equal(full.databaseButton, false);
        const shown = await afterRun(page, async () => {
          if (give === 'drop') await drop(page, bytes, name);
          else await (await page.$('#list-file')).uploadFile(writeList(name, bytes.toString('latin1'), 'latin1'));
        });
        const at = `${name}, ${give}`;
        assert.equal(shown.state, 'refused', at);
        assert.equal(shown.summary, `${name} was refused.`, at);
        assert.deepEqual(shown.messages, [{ severity: 'error', text: `Error: ${name} is not a city list: ${what}!` }], at);
        assert.equal(shown.tableHidden, true, at);
        assert.equal(shown.databaseButton, true, at);
        assert.equal(shown.listingButton, true, at);
      }
    }
    // A workbook is a ZIP archive too, and is not refused as one.
    const workbook = readFileSync(join(sourceDir, 'tests', 'sheet', 'fixtures', 'libreoffice.xlsx'));
    const shown = await afterRun(page, () => drop(page, workbook, 'cities.XLSX'));
    assert.notEqual(shown.state, 'refused');
  });

  test('starts in Palm Latin, so that a Windows list shows as written, and remembers each choice', async () => {
    const context = await browser.createBrowserContext();
    try {
      const open = async () => {
        const tab = await context.newPage();
        tab.on('pageerror', (error) => pageErrors.push(error.message));
        await tab.goto(server.url);
        await tab.waitForFunction(() => document.body.dataset.state === 'ready');
        return tab;
      };
      const first = await open();
      assert.equal(await first.$eval('#charset', (select) => select.value), 'palm-latin');
      const windows = writeList('windows.txt', 'Z\xfcrich\t1\tZRH\n', 'latin1');
      const shown = await afterRun(first, async () => (await first.$('#list-file')).uploadFile(windows));
      // A row about the list as a whole, that it is read as Windows text, and the city.
      assert.deepEqual(shown.rows.map((row) => row.slice(0, 2)), [['', 'no city'], ['1', 'Z\u00fcrich']]);
      assert.match(shown.rowWarnings[0][0], /read as Windows-1252 text/);

      // Every control marked to be remembered, changed and read again in a new tab.
      const values = (tab) => tab.evaluate(() => [...document.querySelectorAll('[data-remember]')].map((control) =>
        [control.id, control.type === 'checkbox' ? control.checked : control.value]));
      await first.evaluate(() => {
        for (const control of document.querySelectorAll('[data-remember]')) {
          if (control.type === 'checkbox') control.checked = !control.checked;
          else if (control.tagName === 'SELECT') control.value = [...control.options].find((option) => !option.selected).value;
          else if (control.type === 'date') control.value = '2031-03-30';
          else control.value = 'remembered';
          control.dispatchEvent(new Event('change', { bubbles: true }));
        }
      });
      const chosen = await values(first);
      assert.ok(chosen.some(([id, value]) => id === 'charset' && value !== 'palm-latin'), JSON.stringify(chosen));
      const again = await open();
      assert.deepEqual(await values(again), chosen);
      // A day chosen on another day is not taken for today's choice: the page
      // starts with today again.
      const today = await again.evaluate(() => {
        localStorage.setItem('zelvorn.date', '2031-03-30@2000-01-01');
        const now = new Date();
        return `${now.getFullYear()}-${String(now.getMonth() + 1).padStart(2, '0')}-${String(now.getDate()).padStart(2, '0')}`;
      });
      assert.equal(await (await open()).$eval('#date', (input) => input.value), today);
    } finally {
      await context.close();
    }
  });

  test('says so in the page when the converter cannot be loaded', async () => {
    const tab = await browser.newPage();
    // The page's kept copy of its files would stand in for the missing one.
    await tab.setBypassServiceWorker(true);
    await tab.setRequestInterception(true);
    tab.on('request', (request) => (request.url().endsWith('/zelvorn.js') ? request.abort() : request.continue()));
    await tab.goto(server.url);
    await tab.waitForFunction(() => document.body.dataset.state === 'failed');
    const messages = await tab.$$eval('#messages li.error', (items) => items.map((item) => item.textContent));
    assert.deepEqual(messages, ['Error: the converter could not be loaded: zelvorn.js is missing beside this page']);
    await tab.close();
  });

  test('the page, its stylesheet, its script, the module and what makes it an app weigh under 400 KB together', () => {
    // The icons a browser fetches only to install the page are not counted.
    const files = ['index.html', 'style.css', 'app.js', 'zelvorn.js', 'sw.js', 'manifest.webmanifest', 'icon.svg'];
    const size = files.reduce((sum, name) => sum + statSync(join(builtPageDir, name)).size, 0);
    assert.ok(size < 400 * 1000, `${size} bytes`);
  });

  test('nothing moves once a list is shown', async () => {
    for (const { width, scrolled } of [
      { width: 1280, scrolled: false }, { width: 1280, scrolled: true },
      { width: 390, scrolled: false }, { width: 390, scrolled: true },
    ]) {
      const what = `${width} px${scrolled ? ', scrolled to the end' : ''}`;
      await inNewTab(browser, server.url, async (tab) => {
        await tab.setViewport({ width, height: 800 });
        await afterRun(tab, async () => (await tab.$('#list-file')).uploadFile(example));
        if (scrolled) await tab.evaluate(() => window.scrollTo(0, document.documentElement.scrollHeight));
        // The same list read again in another character set, as the page lays out a new table.
        const other = await tab.$eval('#charset', (select) => (select.value === 'bytes' ? 'palm-latin' : 'bytes'));
        await afterRun(tab, () => tab.select('#charset', other));
        const places = await tab.evaluate(async () => {
          const place = () => ({
            button: document.getElementById('download-database').getBoundingClientRect().top,
            lastRow: document.querySelector('#cities .body [role="row"]:last-child').getBoundingClientRect().top,
            height: document.documentElement.scrollHeight,
          });
          const seen = [place()];
          for (let frame = 0; frame < 5; frame += 1) {
            await new Promise((done) => requestAnimationFrame(done));
            seen.push(place());
          }
          return seen;
        });
        for (const later of places.slice(1)) assert.deepEqual(later, places[0], what);
      });
    }
  });

  test('opens and converts with the network gone, once opened over http, and can be installed', async () => {
    // A server of its own is an origin of its own, which no other test has
    // given a service worker.
    const own = await servePage();
    const tab = await browser.newPage();
    try {
      tab.on('pageerror', (error) => pageErrors.push(error.message));
      await tab.goto(own.url);
      await tab.waitForFunction(() => document.body.dataset.state === 'ready');
      // The service worker has kept the page's files once it controls the page.
      await tab.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 10000 });

      const session = await tab.createCDPSession();
      const { installabilityErrors } = await session.send('Page.getInstallabilityErrors');
      assert.deepEqual(installabilityErrors, []);
      const { data } = await session.send('Page.getAppManifest');
      const manifest = JSON.parse(data);
      assert.equal(manifest.display, 'standalone');
      assert.ok(manifest.name && manifest.start_url, data);
      assert.ok(manifest.icons.some((icon) => icon.sizes === '512x512'), data);

      await own.close();
      await tab.setOfflineMode(true);
      await tab.reload();
      await tab.waitForFunction(() => ['ready', 'failed'].includes(document.body.dataset.state));
      assert.equal(await tab.evaluate(() => document.body.dataset.state), 'ready');
      const shown = await afterRun(tab, async () => (await tab.$('#list-file')).uploadFile(example));
      assert.equal(shown.state, 'converted');
      const file = await (await catchDownloads(tab))(() => tab.click('#download-database'));
      assert.ok(file.bytes.equals(nativeDatabase(readFileSync(example), charsetOptions['palm-latin'])));
    } finally {
      await tab.close();
      await own.close().catch(() => {});
    }
  });

  test('axe finds nothing to mend: empty, with warnings, a listing, refusals and a paste, wide and narrow, light and dark', async () => {
    const { createRequire } = await import('node:module');
    const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
    const world = join(databaseCorpus, 'world.pdb');
    const states = [
      { what: 'the empty page', act: null },
      { what: 'a list with warnings', act: async (tab) => (await tab.$('#list-file')).uploadFile(utf8Cities),
        charset: 'bytes' },
      { what: 'a listing', act: async (tab) => (await tab.$('#database-file')).uploadFile(world) },
      { what: 'a refusal', act: (tab) => drop(tab, readFileSync(world).subarray(0, 100), 'cut.pdb') },
      { what: 'a pasted CSV list', act: (tab) => paste(tab, 'London,0,GMT\nParis,1,CET\n') },
      { what: 'a file that is no list', act: (tab) => drop(tab, readFileSync(join(sourceDir, 'web', 'icon-192.png')), 'icon.png') },
    ];
    for (const [width, scheme] of [[1280, 'light'], [390, 'light'], [1280, 'dark'], [390, 'dark']]) {
      await inNewTab(browser, server.url, async (tab) => {
        await tab.setViewport({ width, height: 900, isMobile: width < 500, hasTouch: width < 500 });
        await tab.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: scheme }]);
        await tab.addScriptTag({ content: axeSource });
        for (const { what, act, charset = 'palm-latin' } of states) {
          await chooseCharset(tab, charset);
          if (act) await afterRun(tab, () => act(tab));
          const violations = await tab.evaluate(async () => (await window.axe.run(document)).violations
            .map((violation) => `${violation.id}: ${violation.nodes.map((node) => node.target.join(' ')).join(', ')}`));
          assert.deepEqual(violations, [], `${what} at ${width} px, ${scheme}`);
        }
      });
    }
  });

  test('works opened from a file on disk', async () => {
    const local = await browser.newPage();
    const complaints = [];
    local.on('console', (message) => message.type() === 'error' && complaints.push(message.text()));
    local.on('pageerror', (error) => complaints.push(error.message));
    await local.goto(pathToFileURL(join(builtPageDir, 'index.html')).href);
    await local.waitForFunction(() => ['ready', 'failed'].includes(document.body.dataset.state));
    assert.equal(await local.evaluate(() => document.body.dataset.state), 'ready');
    const shown = await afterRun(local, async () => (await local.$('#list-file')).uploadFile(example));
    assert.equal(shown.state, 'converted');
    const file = await (await catchDownloads(local))(() => local.click('#download-database'));
    assert.ok(file.bytes.equals(nativeDatabase(readFileSync(example))));
    assert.deepEqual(complaints, []);
    assert.equal(await local.evaluate(() => navigator.serviceWorker?.controller ?? null), null);
    await local.close();
  });
});

