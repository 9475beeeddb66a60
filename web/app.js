// The page's own script: it reads the files the user gives, hands their bytes
// to the converter's core library (zelvorn.js, the program's own code built
// as WebAssembly) and shows what comes back. It reads and writes no city
// data itself: the table, the messages, the database and the listing are all
// the core's.
'use strict';

(() => {
  const element = (id) => document.getElementById(id);
  const encoder = new TextEncoder();
  // The core's report holds names as the list's bytes; a UTF-8 list shows as
  // written, and a byte that is no UTF-8 shows as the replacement character.
  const decoder = new TextDecoder('utf-8');

  // The table's columns, in order, with their widths. A column is shown when
  // a row has something for it, so that the core's report decides what the
  // table holds.
  const columns = [
    { key: 'record', title: 'Record', width: '4.5em', numeric: true },
    { key: 'line', title: 'Line', width: '3.5em', numeric: true },
    { key: 'name', title: 'Name', width: 'minmax(7em, 1.3fr)' },
    { key: 'hours', title: 'Hours as written', width: '7em' },
    { key: 'minutes', title: 'Minutes stored', width: '5.5em', numeric: true },
    { key: 'offset', title: 'UTC offset', width: '6em', numeric: true, from: (row) => formatOffset(row.minutes) },
    { key: 'label', title: 'Label', width: '7em' },
    { key: 'warnings', title: 'Warnings', width: 'minmax(9em, 3fr)', list: true },
  ];
  // The name cell of a row for a line that holds warnings but no city.
  const noCity = 'no city';
  // Rows are laid out in groups of this many, and a group off the screen is
  // left to the browser to lay out when it is scrolled to: a full table of
  // 512 cities then shows as fast as a short one.
  const rowsPerGroup = 32;

  let core = null;
  let pending = null;  // what the user gave before the core was loaded
  let database = null;  // {name, bytes} of the list shown, or null
  let listing = null;  // {name, bytes} of the database shown, or null
  let csvListing = null;  // the same as CSV, or null
  let lastJob = null;  // the last list or database given, read again when a choice that shapes it changes
  let baseNameFromFile = false;  // whether the base name is a chosen list's, not typed
  let tabLeaves = false;  // whether Tab in the paste box moves on, after Escape
  // How the pasted list is read: 0 as the core finds it reads, 1 as
  // tab-separated lines, 2 as comma-separated values (the program's --csv).
  // A new paste into the box, or the box emptied, is read as it reads again.
  let pasteReading = 0;
  let runs = 0;

  // The choices a user makes once, kept in the browser's storage: each
  // control marked data-remember, under that name. Storage can be refused
  // (a private window, a page opened from disk in some browsers), and the
  // page then simply forgets.
  const storage = (() => {
    try {
      return window.localStorage;
    } catch {
      return null;
    }
  })();
  const remembered = [...document.querySelectorAll('[data-remember]')];
  const storageKey = (control) => `zelvorn.${control.dataset.remember}`;

  function restoreChoices() {
    for (const control of remembered) {
      let value = null;
      try {
        value = storage?.getItem(storageKey(control)) ?? null;
      } catch {
        // forgotten
      }
      if (value === null) continue;
      if (control.type === 'date') {
        // A day is kept for the day it was chosen on only: offsets of a day
        // chosen long ago, shown as if they were today's, would be wrong
        // without a word.
        const [day, chosenOn] = value.split('@');
        if (chosenOn !== today()) continue;
        value = day;
      }
      if (control.type === 'checkbox') {
        control.checked = value === 'true';
      } else if (control.tagName !== 'SELECT' || [...control.options].some((option) => option.value === value)) {
        control.value = value;
      }
    }
  }

  function rememberChoice(control) {
    try {
      const value = control.type === 'checkbox' ? String(control.checked)
        : control.type === 'date' ? `${control.value}@${today()}` : control.value;
      storage?.setItem(storageKey(control), value);
    } catch {
      // forgotten
    }
  }

  // Today's date where the page is, as YYYY-MM-DD.
  function today() {
    const now = new Date();
    return `${now.getFullYear()}-${String(now.getMonth() + 1).padStart(2, '0')}-${String(now.getDate()).padStart(2, '0')}`;
  }

  function formatOffset(minutes) {
    if (typeof minutes !== 'number') return '';
    const sign = minutes < 0 ? '\u2212' : '+';
    const size = Math.abs(minutes);
    return `${sign}${Math.floor(size / 60)}:${String(size % 60).padStart(2, '0')}`;
  }

  function readText(pointer) {
    const heap = core.HEAPU8;
    let end = pointer;
    while (heap[end] !== 0) end += 1;
    return decoder.decode(heap.subarray(pointer, end));
  }

  // A function that copies bytes into the core's memory, NUL-terminated,
  // and keeps each copy in `held`, to be freed.
  function copier(held) {
    return (data) => {
      const pointer = core._malloc(data.length + 1);
      held.push(pointer);
      core.HEAPU8.set(data, pointer);
      core.HEAPU8[pointer + data.length] = 0;
      return pointer;
    };
  }

  // The last call's report and the file it made.
  function coreResult() {
    const report = JSON.parse(readText(core._zelvornReport()));
    const start = core._zelvornFileData();
    return { report, file: core.HEAPU8.slice(start, start + core._zelvornFileSize()) };
  }

  // Runs one of the core's commands over `bytes` and returns its report and
  // the file it made; for 'refuse', null where the core does not refuse the
  // file. A paste's `fileName` is the base name its list is named after; a
  // listing's `format` is 'tab' or 'csv'.
  function callCore(command, bytes, fileName, charset, zones = false, date = '', readAs = 0, format = 'tab') {
    const held = [];
    const put = copier(held);
    try {
      const data = put(bytes);
      const name = put(encoder.encode(fileName));
      if (command === 'convert') {
        core._zelvornConvert(data, bytes.length, name, put(encoder.encode(charset)), zones ? 1 : 0,
          put(encoder.encode(date)));
      } else if (command === 'paste') {
        core._zelvornConvertPasted(data, bytes.length, name, put(encoder.encode(charset)), zones ? 1 : 0,
          put(encoder.encode(date)), readAs);
      } else if (command === 'refuse') {
        if (!core._zelvornRefuseList(data, bytes.length, name)) return null;
      } else {
        core._zelvornList(data, bytes.length, name, put(encoder.encode(charset)), put(encoder.encode(format)));
      }
      return coreResult();
    } finally {
      held.forEach((pointer) => core._free(pointer));
    }
  }

  function showMessages(messages) {
    const list = element('messages');
    list.replaceChildren(...messages.map((message) => {
      const item = document.createElement('li');
      item.className = message.severity;
      item.textContent = message.text;
      return item;
    }));
  }

  // Puts `value` into an empty cell: a text, or for a list column each text
  // of a list as a paragraph of its own.
  function fill(item, value) {
    if (Array.isArray(value)) {
      item.append(...value.map((text) => {
        const paragraph = document.createElement('p');
        paragraph.textContent = text;
        return paragraph;
      }));
    } else if (value !== '') {
      item.textContent = value;
    }
  }

  // A cell carries its column's key as its class and, for a narrow screen
  // that shows each row as a card, its column's title.
  function cell(column, value, role) {
    const item = document.createElement('div');
    item.setAttribute('role', role);
    item.className = column.numeric ? `${column.key} numeric` : column.key;
    if (role !== 'columnheader') item.dataset.title = column.title;
    fill(item, value);
    return item;
  }

  // The table is made of ARIA table roles on grids rather than of a <table>,
  // as only ordinary boxes can leave their layout to when they are seen.
  function showTable(rows, caption) {
    const table = element('cities');
    const valueOf = (column, row) => {
      if (column.list) return row[column.key] || [];
      if (column.key === 'name' && !('name' in row)) return noCity;
      const value = column.from ? column.from(row) : row[column.key];
      return value === undefined || value === null ? '' : String(value);
    };
    const shown = columns.filter((column) => rows.some((row) => valueOf(column, row).length > 0));
    table.style.setProperty('--columns', shown.map((column) => column.width).join(' '));
    table.setAttribute('aria-rowcount', String(rows.length + 1));

    const head = document.createElement('div');
    head.setAttribute('role', 'row');
    head.setAttribute('aria-rowindex', '1');
    for (const column of shown) head.append(cell(column, column.title, 'columnheader'));

    // Each row is a copy of an empty one, which is quicker than making its
    // cells one by one.
    const emptyRow = document.createElement('div');
    emptyRow.setAttribute('role', 'row');
    for (const column of shown) emptyRow.append(cell(column, '', column.key === 'name' ? 'rowheader' : 'cell'));
    const body = document.createElement('div');
    body.className = 'body';
    let group = null;
    rows.forEach((row, i) => {
      if (i % rowsPerGroup === 0) {
        group = document.createElement('div');
        group.setAttribute('role', 'rowgroup');
        const size = Math.min(rowsPerGroup, rows.length - i);
        if (size < rowsPerGroup) group.style.setProperty('--rows', String(size));
        body.append(group);
      }
      const line = emptyRow.cloneNode(true);
      line.setAttribute('aria-rowindex', String(i + 2));
      if (row.warnings && row.warnings.length) line.classList.add('warned');
      if (!('name' in row)) line.classList.add('note');
      shown.forEach((column, at) => fill(line.children[at], valueOf(column, row)));
      group.append(line);
    });
    table.querySelector('.head').replaceChildren(head);
    table.querySelector('.body').replaceWith(body);
    element('cities-caption').textContent = caption;
    table.hidden = rows.length === 0;
  }

  function finishRun(state) {
    runs += 1;
    document.body.dataset.state = state;
    document.body.dataset.runs = String(runs);
  }

  function setDownload(button, file, what) {
    button.disabled = file === null;
    button.textContent = file === null ? `Download ${what}` : `Download ${file.name}`;
  }

  // Offers the file of what the page shows, and nothing else: a list's
  // database, or a database's listing, as list lines and as CSV.
  function offer(newDatabase, newListing, newCsvListing = null) {
    database = newDatabase;
    listing = newListing;
    csvListing = newCsvListing;
    setDownload(element('download-database'), database, 'the database');
    setDownload(element('download-listing'), listing, 'the listing');
    element('download-csv-listing').disabled = csvListing === null;
  }

  function showError(text) {
    offer(null, null);
    showReading(null);
    showMessages([{ severity: 'error', text }]);
    element('summary').textContent = 'Nothing was converted.';
    showTable([], '');
    finishRun('failed');
  }

  function baseName() {
    return element('base-name').value || 'cities';
  }

  // How many warnings there are, for the summary: ", 3 warnings", or
  // nothing. Those of a kind beyond the first 20 are in no row, only counted.
  function warningCount(report) {
    const count = report.rows.reduce((sum, row) => sum + row.warnings.length, report.moreWarnings || 0);
    return count === 0 ? '' : `, ${count} ${count === 1 ? 'warning' : 'warnings'}`;
  }

  // A spreadsheet's own file, which the core reads from its parts; which
  // kind it is, or which other file to refuse, its bytes tell.
  const workbookEnding = /\.(xlsx|ods|xls|xlsb|numbers|fods)$/i;

  // The raw deflate `compressed` inflated into at most `limit` bytes, and
  // whether the limit came first; a stream that fails to inflate gives what
  // came before the failure, which the core then finds short.
  async function inflatePart(compressed, limit) {
    const reader = new Blob([compressed]).stream().pipeThrough(new DecompressionStream('deflate-raw')).getReader();
    const chunks = [];
    let size = 0;
    let cut = false;
    try {
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        if (size + value.length > limit) {
          chunks.push(value.subarray(0, limit - size));
          size = limit;
          cut = true;
          reader.cancel().catch(() => {});
          break;
        }
        chunks.push(value);
        size += value.length;
      }
    } catch {
      cut = false;
    }
    const inflated = new Uint8Array(size);
    let at = 0;
    for (const chunk of chunks) {
      inflated.set(chunk, at);
      at += chunk.length;
    }
    return { inflated, cut };
  }

  // Hands the core the parts of the spreadsheet's file in `bytes` that it
  // asks for, inflated by the browser, and then converts it as
  // zelvornConvert converts a list; resolves to its report and database.
  async function callCoreOnWorkbook(bytes, fileName, charset, zones, date) {
    const held = [];
    const put = copier(held);
    try {
      const name = put(encoder.encode(fileName));
      if (core._zelvornOpenWorkbook(put(bytes), bytes.length, name) !== 0) return coreResult();
      for (;;) {
        const wanted = core._zelvornWantedPart();
        if (wanted === 0) break;
        const [offset, size, method, limit] = new Uint32Array(core.HEAPU8.buffer, wanted, 4);
        const compressed = bytes.subarray(offset, offset + size);
        const { inflated, cut } = method === 0
          ? { inflated: compressed.subarray(0, limit), cut: size > limit }
          : await inflatePart(compressed, limit);
        const part = core._malloc(inflated.length + 1);
        try {
          core.HEAPU8.set(inflated, part);
          if (core._zelvornProvidePart(part, inflated.length, cut ? 1 : 0) !== 0) return coreResult();
        } finally {
          core._free(part);
        }
      }
      core._zelvornConvertWorkbook(name, put(encoder.encode(charset)), zones ? 1 : 0, put(encoder.encode(date)));
      return coreResult();
    } finally {
      held.forEach((pointer) => core._free(pointer));
    }
  }

  // Converts the list in `bytes`; `fileName` is the list's name in messages,
  // or for a pasted list the base name the core names it after. A
  // spreadsheet's own file is read asynchronously, its parts inflated by the
  // browser: the result is then a promise.
  function convertBytes(bytes, fileName, pasted = false) {
    const charset = element('charset').value;
    const zones = element('zones').checked;
    const date = element('date').value || today();
    if (!pasted && workbookEnding.test(fileName)) {
      return callCoreOnWorkbook(bytes, fileName, charset, zones, date)
        .then((result) => showConversion(result, fileName));
    }
    return showConversion(
      callCore(pasted ? 'paste' : 'convert', bytes, fileName, charset, zones, date, pasteReading), fileName);
  }

  function showConversion({ report, file }, fileName) {
    if (report.pasted) fileName = report.pasted.list;
    offer(report.ok ? { name: `${baseName()}.pdb`, bytes: file } : null, null);
    showReading(report.pasted);
    showMessages(report.messages);
    const count = `${report.count} of ${report.capacity} cities`;
    const full = report.count >= report.capacity ? ' (the database is full)' : '';
    element('summary').textContent = report.ok
      ? `${fileName}: ${count}${full}${warningCount(report)}.`
      : `${fileName}: no database was made.`;
    showTable(report.rows, `Cities read from ${fileName}, by line, as the database stores them`);
    finishRun(report.ok ? 'converted' : 'failed');
    return report;
  }

  function listBytes(bytes, fileName) {
    const { report, file } = callCore('list', bytes, fileName, element('charset').value);
    const stem = fileName.replace(/\.pdb$/i, '');
    const csv = report.ok ? callCore('list', bytes, fileName, element('charset').value, false, '', 0, 'csv').file : null;
    offer(null, report.ok ? { name: `${stem}.txt`, bytes: file } : null,
      report.ok ? { name: `${stem}.csv`, bytes: csv } : null);
    showMessages(report.messages);
    element('summary').textContent = report.ok
      ? `${fileName}: ${report.count} ${report.count === 1 ? 'city' : 'cities'}${warningCount(report)}.`
      : `${fileName} was refused.`;
    showTable(report.rows, `Cities stored in ${fileName}`);
    showReading(null);
    finishRun(report.ok ? 'listed' : 'refused');
    return report;
  }

  // Refuses the file `fileName` given as a list where the core finds from
  // its start, `bytes`, that it holds none, and says whether it did.
  function refuseBytes(bytes, fileName) {
    const refusal = callCore('refuse', bytes, fileName);
    if (refusal === null) return false;
    offer(null, null);
    showMessages(refusal.report.messages);
    element('summary').textContent = `${fileName} was refused.`;
    showTable([], '');
    showReading(null);
    finishRun('refused');
    return true;
  }

  // The separators a pasted list read as comma-separated values may have.
  const separatorNames = { ',': 'commas', ';': 'semicolons', '\t': 'tabs' };

  // Says how a pasted list was read, where it reads like comma-separated
  // values or was read as them, with the control that reads it the other
  // way; hides the line for anything else.
  function showReading(pasted) {
    const line = element('reading');
    line.hidden = !pasted || (pasted.format !== 'csv' && !pasted.readsLikeCsv);
    if (line.hidden) return;
    const csv = pasted.format === 'csv';
    element('reading-text').textContent = csv
      ? `Read as comma-separated values, the cells parted by ${separatorNames[pasted.separator]}.`
      : 'Read as tab-separated lines.';
    const control = element('reading-switch');
    control.textContent = csv ? 'Read as tab-separated' : 'Read as comma-separated values';
    control.dataset.readAs = csv ? '1' : '2';
  }

  // What the user gave: {kind: 'list' | 'database', pasted, name, read()},
  // run now or once the core has loaded; read(length) reads a file's first
  // bytes only.
  function run(job) {
    lastJob = job;
    if (core === null) {
      pending = job;
      return;
    }
    // A file given as a list is looked at first by its start, so that one
    // that holds none is refused without being read whole.
    const refused = job.kind === 'list' && !job.pasted
      ? job.read(core._zelvornFileKindLength()).then((start) => refuseBytes(start, job.name))
      : Promise.resolve(false);
    refused.then((done) => done || job.read().then((bytes) => {
      if (job.kind === 'database') listBytes(bytes, job.name);
      else convertBytes(bytes, job.name, job.pasted);
    })).catch((error) => showError(`Error: unable to read ${job.name} (${error.message})!`));
  }

  // A file's kind is its input's, or for a dropped file its extension's.
  function fileJob(file, kind = /\.pdb$/i.test(file.name) ? 'database' : 'list') {
    if (kind === 'list') {
      element('base-name').value = file.name.replace(/\.(txt|csv|tsv|xlsx|ods|xls|xlsb|numbers|fods)$/i, '') || 'cities';
      baseNameFromFile = true;
    }
    // A database larger than the core accepts is cut one byte past the limit,
    // which the core refuses as too large without the page holding it all.
    const read = (length = kind === 'database' ? core._zelvornDatabaseSizeLimit() + 1 : file.size) =>
      file.slice(0, length).arrayBuffer().then((buffer) => new Uint8Array(buffer));
    return { kind, name: file.name, read };
  }

  // The text in the paste box as a list. Its database is named "cities",
  // not after a file chosen before, unless a base name was typed.
  function pastedJob() {
    if (baseNameFromFile) {
      element('base-name').value = 'cities';
      baseNameFromFile = false;
    }
    const text = element('list-text').value;
    return { kind: 'list', pasted: true, name: baseName(), read: () => Promise.resolve(encoder.encode(text)) };
  }

  function save(file) {
    const url = URL.createObjectURL(new Blob([file.bytes], { type: 'application/octet-stream' }));
    const link = document.createElement('a');
    link.href = url;
    link.download = file.name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
  }

  // A file chosen in one input leaves the other empty, so that neither
  // shows a file whose table is gone, and choosing it again is seen.
  element('list-file').addEventListener('change', (event) => {
    const [file] = event.target.files;
    element('database-file').value = '';
    if (file) run(fileJob(file, 'list'));
  });
  element('database-file').addEventListener('change', (event) => {
    const [file] = event.target.files;
    element('list-file').value = '';
    if (file) run(fileJob(file, 'database'));
  });
  element('list-text').addEventListener('input', (event) => {
    if (['insertFromPaste', 'insertFromDrop'].includes(event.inputType) || event.target.value === '') pasteReading = 0;
    element('list-file').value = '';
    element('database-file').value = '';
    run(pastedJob());
  });
  // Tab in the paste box types a tab, as a list needs them; Escape and then
  // Tab leave the box, as its help says, so that the keyboard is not caught
  // there. Shift+Tab leaves it backwards as anywhere else.
  element('list-text').addEventListener('keydown', (event) => {
    if (event.key === 'Escape') {
      tabLeaves = true;
      return;
    }
    const plainTab = event.key === 'Tab' && !event.shiftKey && !event.ctrlKey && !event.altKey && !event.metaKey;
    if (plainTab && !tabLeaves) {
      event.preventDefault();
      const area = event.target;
      // insertText keeps the browser's undo; where it is missing the tab is
      // put in by hand and the input announced as typing would.
      if (!document.execCommand?.('insertText', false, '\t')) {
        area.setRangeText('\t', area.selectionStart, area.selectionEnd, 'end');
        area.dispatchEvent(new Event('input', { bubbles: true }));
      }
    }
    tabLeaves = false;
  });
  element('list-text').addEventListener('blur', () => {
    tabLeaves = false;
  });
  for (const control of remembered) control.addEventListener('change', () => rememberChoice(control));
  for (const id of ['charset', 'zones', 'date']) {
    element(id).addEventListener('change', () => {
      if (lastJob !== null && (lastJob.kind === 'list' || id === 'charset')) run(lastJob);
    });
  }
  element('base-name').addEventListener('input', () => {
    baseNameFromFile = false;
    if (database !== null) {
      database = { ...database, name: `${baseName()}.pdb` };
      setDownload(element('download-database'), database, 'the database');
    }
  });
  element('reading-switch').addEventListener('click', (event) => {
    pasteReading = Number(event.target.dataset.readAs);
    if (lastJob?.pasted) run(lastJob);
  });
  element('download-database').addEventListener('click', () => database && save(database));
  element('download-listing').addEventListener('click', () => listing && save(listing));
  element('download-csv-listing').addEventListener('click', () => csvListing && save(csvListing));

  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    document.body.classList.add('dragging');
  });
  document.addEventListener('dragleave', (event) => {
    if (event.relatedTarget === null) document.body.classList.remove('dragging');
  });
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    document.body.classList.remove('dragging');
    const [file] = event.dataTransfer.files;
    if (file) run(fileJob(file));
  });

  element('date').value = today();
  restoreChoices();

  window.addEventListener('error', (event) => showError(`Error: ${event.message}`));
  window.addEventListener('unhandledrejection', (event) => showError(`Error: ${event.reason}`));

  const loaded = typeof createZelvorn === 'function'
    ? createZelvorn()
    : Promise.reject(new Error('zelvorn.js is missing beside this page'));
  const ready = loaded.then((module) => {
    core = module;
    element('summary').textContent = 'Give the page a list or a database.';
    document.body.dataset.state = 'ready';
    if (pending !== null) run(pending);
    pending = null;
  }, (error) => {
    showError(`Error: the converter could not be loaded: ${error.message}`);
  });

  // Opened over http(s), the page can be installed as an app and keeps its
  // files for use without a network. Opened from disk it needs neither, and
  // a browser refuses both there, with errors of its own.
  if (/^https?:$/.test(window.location.protocol)) {
    const manifest = document.createElement('link');
    manifest.rel = 'manifest';
    manifest.href = 'manifest.webmanifest';
    document.head.append(manifest);
    navigator.serviceWorker?.register('sw.js').catch(() => {});
  }

  // For the page's tests and benchmark, which time the same path a file takes.
  window.zelvornPage = { ready, convertBytes, listBytes };
})();
