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

import {
  builtPageDir,
  catchDownloads,
  launchBrowser,
  missingTools,
  nativeConversion,
  nativeDatabase,
  nativeListing,
  servePage,
  sourceDir,
} from './browser.mjs';

const example = join(sourceDir, 'examples', 'world.txt');
const listCorpus = join(sourceDir, 'tests', 'fuzz', 'corpus', 'list_to_database');
const databaseCorpus = join(sourceDir, 'tests', 'fuzz', 'corpus', 'database_listing');
// Real city names in UTF-8, for the character sets.
const utf8Cities = join(sourceDir, 'tests', 'web', 'world_utf8.txt');
const lists = [example, utf8Cities, ...readdirSync(listCorpus).sort().map((name) => join(listCorpus, name))];
// Lists that LibreOffice saved as CSV, with commas and with semicolons.
const spreadsheetLists = ['spreadsheet_comma.csv', 'spreadsheet_semicolon.csv'].map((name) =>
  join(sourceDir, 'tests/list/fixtures', name));
const databases = readdirSync(databaseCorpus).sort().map((name) => join(databaseCorpus, name));
const screenshot = join(sourceDir, 'build-web', 'page.png');

// The program's options for each character set the page offers.
const charsetOptions = {
  bytes: [],
  'palm-latin': ['--charset', 'palm-latin'],
  'shift-jis': ['--charset', 'shift-jis'],
};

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
    databaseButton: document.getElementById('download-database').disabled,
    listingButton: document.getElementById('download-listing').disabled,
  }));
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
        // The program's warnings, each beside its line.
        assert.equal(shownWarnings(shown, basename(list)), native.stderr, list);

        const file = await download(() => page.click('#download-database'));
        assert.equal(file.name, basename(list).replace(/\.txt$/, '.pdb'), list);
        assert.ok(file.bytes.equals(expected), `${list}: the page's database differs from the program's`);
      });
    }
  });

  test('reads a spreadsheet\'s .csv list as the program does', async () => {
    for (const list of spreadsheetLists) {
      const native = nativeConversion(readFileSync(list), { name: basename(list), options: charsetOptions['palm-latin'] });
      await inNewTab(browser, server.url, async (page, download) => {
        await page.select('#charset', 'palm-latin');
        const shown = await afterRun(page, async () => (await page.$('#list-file')).uploadFile(list));
        assert.equal(shown.state, 'converted', `${list}: ${shown.summary}`);
        assert.match(shown.summary, new RegExp(`: ${numRecords(native.database)} of 512 cities`), list);
        const file = await download(() => page.click('#download-database'));
        assert.equal(file.name, basename(list).replace(/\.csv$/, '.pdb'), list);
        assert.ok(file.bytes.equals(native.database), `${list}: the page's database differs from the program's`);
      });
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
      assert.equal(shownWarnings(shown, 'zones.txt'), warnings.map((line) => `${line}\n`).join(''));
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
      assert.equal(shownWarnings(plain, 'zones.txt'), nativeConversion(readFileSync(list), { name: 'zones.txt' }).stderr);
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
    const long = `${'A'.repeat(1100)}\t1\tLONG\n`;
    const text = `Delhi\t+5:30\tIN\n\nKathmandu\t5.75\tNP\nLondon\t\tGMT\n${long}Oslo\t1\tNO\n`;
    const native = nativeConversion(Buffer.from(text), { name: 'odd.txt' });
    const file = join(mkdtempSync(join(tmpdir(), 'zelvorn-odd-')), 'odd.txt');
    writeFileSync(file, text);
    const shown = await afterRun(page, async () => (await page.$('#list-file')).uploadFile(file));
    assert.equal(shown.state, 'converted');
    assert.equal(shownWarnings(shown, 'odd.txt'), native.stderr);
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
      ['hours "+5:30" is not a number of hours; stored as -31416 minutes (write 5.5 for UTC+5:30, or convert with ' +
        '--zones, which reads it so)']);
    assert.deepEqual(shown.rowWarnings[1], ['hours "5.75" have a fraction other than .0 or .5; stored as 300 minutes ' +
      '(UTC+5), as the list holds whole and half hours only; --zones reads it as UTC+5:45']);
    assert.match(shown.rowWarnings[2][0], /^hours "GMT" is not a number of hours; .*two tabs in a row count as one/);
    assert.ok(shown.rowWarnings[3].some((warning) => warning.startsWith('the line is longer than 1023 characters')));
    assert.deepEqual(shown.rowWarnings[5], []);
    assert.match(shown.summary, /^odd\.txt: 6 of 512 cities, \d+ warnings\.$/);
  });

  test('counts a full list against the 512 limit and shows where reading stopped', async () => {
    const text = Array.from({ length: 520 }, (_, i) => `C${i + 1}\t1\tL\n`).join('');
    const native = nativeConversion(Buffer.from(text), { name: 'full.txt' });
    const file = join(mkdtempSync(join(tmpdir(), 'zelvorn-full-')), 'full.txt');
    writeFileSync(file, text);
    const shown = await afterRun(page, async () => (await page.$('#list-file')).uploadFile(file));
    assert.equal(shown.summary, 'full.txt: 512 of 512 cities (the database is full), 1 warning.');
    assert.equal(shownWarnings(shown, 'full.txt'), native.stderr);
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
        const shown = await afterRun(page, async () => (await page.$('#database-file')).uploadFile(database));
        if (native.status === 0) {
          assert.equal(shown.state, 'listed', `${name}: ${shown.summary}`);
          const file = await download(() => page.click('#download-listing'));
          assert.equal(file.name, name.replace(/\.pdb$/, '.txt'));
          assert.ok(file.bytes.equals(native.stdout), `${name}: the page's listing differs from the program's`);
          // Each of the program's warnings, "Warning: <database>: record <n>
          // (<name>): <text>", stands in its record's row, in the same order.
          const record = shown.headings.indexOf('Record');
          const expectedWarnings = native.stderr.split('\n').filter((line) => line !== '');
          const shownWarnings = shown.rows.flatMap((row, i) =>
            shown.rowWarnings[i].map((text) => ({ record: row[record], text })));
          assert.equal(shownWarnings.length, expectedWarnings.length, name);
          shownWarnings.forEach(({ record, text }, i) => {
            assert.ok(expectedWarnings[i].startsWith(`Warning: ${name}: record ${record} (`), `${name}: ${text}`);
            assert.ok(expectedWarnings[i].endsWith(`): ${text}`), `${name}: ${expectedWarnings[i]} against ${text}`);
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
    }
  });

  test('a dropped list is converted like a chosen one', async () => {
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

  test('fits a phone\'s width', async () => {
    const phone = await browser.newPage();
    await phone.setViewport({ width: 360, height: 740, isMobile: true, hasTouch: true });
    await phone.goto(server.url);
    await phone.waitForFunction(() => document.body.dataset.state === 'ready');
    await afterRun(phone, async () => (await phone.$('#list-file')).uploadFile(example));
    const width = await phone.evaluate(() => document.documentElement.scrollWidth);
    assert.ok(width <= 360, `the page is ${width} px wide on a 360 px screen`);
    await phone.close();
  });

  test('says so in the page when the converter cannot be loaded', async () => {
    const tab = await browser.newPage();
    await tab.setRequestInterception(true);
    tab.on('request', (request) => (request.url().endsWith('/zelvorn.js') ? request.abort() : request.continue()));
    await tab.goto(server.url);
    await tab.waitForFunction(() => document.body.dataset.state === 'failed');
    const messages = await tab.$$eval('#messages li.error', (items) => items.map((item) => item.textContent));
    assert.deepEqual(messages, ['Error: the converter could not be loaded: zelvorn.js is missing beside this page']);
    await tab.close();
  });

  test('the page, its stylesheet, its script and the module weigh under 300 KB together', () => {
    const files = ['index.html', 'style.css', 'app.js', 'zelvorn.js'];
    const size = files.reduce((sum, name) => sum + statSync(join(builtPageDir, name)).size, 0);
    assert.ok(size < 300 * 1000, `${size} bytes`);
  });

  test('works opened from a file on disk', async () => {
    const local = await browser.newPage();
    await local.goto(pathToFileURL(join(builtPageDir, 'index.html')).href);
    await local.waitForFunction(() => ['ready', 'failed'].includes(document.body.dataset.state));
    assert.equal(await local.evaluate(() => document.body.dataset.state), 'ready');
    const shown = await afterRun(local, async () => (await local.$('#list-file')).uploadFile(example));
    assert.equal(shown.state, 'converted');
    const file = await (await catchDownloads(local))(() => local.click('#download-database'));
    assert.ok(file.bytes.equals(nativeDatabase(readFileSync(example))));
    await local.close();
  });
});

