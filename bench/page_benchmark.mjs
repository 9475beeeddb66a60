// How long the page takes to convert a full list of 512 cities: the core's
// reading and writing in WebAssembly, the report, and the table built and
// laid out, as one run of the page's own convert path in headless chromium;
// and, as a user meets it, from a file chosen in the list's input to the
// next frame with the table, the file's reading included; the same for the
// same cities in an .xlsx (made by Debian's python3-openpyxl, where it is
// installed), whose parts the page inflates. A benchmark, not a test: it
// prints figures and checks nothing.
//
//   cmake --build --preset web && (cd tests/web && npm ci) && node bench/page_benchmark.mjs [runs]
import { spawnSync } from 'node:child_process';

import { launchBrowser, missingTools, servePage } from '../tests/web/browser.mjs';

const runs = Number(process.argv[2] || 200);
const missing = missingTools();
if (missing) {
  console.log(`page benchmark skipped: ${missing}`);
  process.exit(77);
}

// 512 cities with names, hours and labels of the usual sizes.
const lines = [];
for (let i = 0; i < 512; i += 1) {
  const hours = ((i % 27) - 12) + (i % 4 === 1 ? 0.5 : 0);
  lines.push(`City number ${String(i).padStart(3, '0')} of the list\t${hours}\tL${i % 1000}`);
}
const list = Buffer.from(`${lines.join('\n')}\n`);
// The same cities as an .xlsx, the hours as numbers; null without openpyxl.
const made = spawnSync('/usr/bin/python3', ['-c', `
import io, sys, openpyxl
book = openpyxl.Workbook()
for line in sys.stdin.read().splitlines():
    name, hours, label = line.split("\\t")
    book.active.append((name, float(hours), label))
out = io.BytesIO()
book.save(out)
sys.stdout.buffer.write(out.getvalue())
`], { input: list });
const workbook = made.status === 0 ? made.stdout : null;

const server = await servePage();
const browser = await launchBrowser();
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 1100, height: 900 });
  await page.goto(server.url);
  await page.waitForFunction(() => document.body.dataset.state === 'ready');
  const measure = (count) => page.evaluate((data, count) => {
    const bytes = new Uint8Array(data);
    const measured = [];
    for (let i = 0; i < count + 10; i += 1) {
      const start = performance.now();
      const report = window.zelvornPage.convertBytes(bytes, 'bench.txt');
      // Reading a layout figure makes the browser lay the new table out now.
      void document.getElementById('cities').offsetHeight;
      const took = performance.now() - start;
      if (report.count !== 512) throw new Error(`read ${report.count} cities`);
      if (i >= 10) measured.push(took);  // the first runs warm the JIT up
    }
    return measured.sort((a, b) => a - b);
  }, [...list], count);
  const report = (what, times) => {
    const at = (share) => times[Math.min(times.length - 1, Math.floor(share * times.length))].toFixed(2);
    console.log(`  ${what}: median ${at(0.5)} ms, 90th percentile ${at(0.9)} ms, ` +
      `fastest ${at(0)} ms, slowest ${at(1)} ms`);
  };
  // A file handed to the list's input as a file manager's choice would be,
  // timed until the frame after the table has been laid out.
  const chosen = (count, bytes = list, name = 'bench.txt') => page.evaluate(async (data, count, name) => {
    const file = new File([new Uint8Array(data)], name);
    const input = document.getElementById('list-file');
    const measured = [];
    for (let i = 0; i < count + 10; i += 1) {
      const transfer = new DataTransfer();
      transfer.items.add(file);
      const before = Number(document.body.dataset.runs || 0);
      const shown = new Promise((done) => {
        const watch = new MutationObserver(() => {
          if (Number(document.body.dataset.runs || 0) > before) {
            watch.disconnect();
            done();
          }
        });
        watch.observe(document.body, { attributes: true, attributeFilter: ['data-runs'] });
      });
      const start = performance.now();
      input.files = transfer.files;
      input.dispatchEvent(new Event('change', { bubbles: true }));
      await shown;
      void document.getElementById('cities').offsetHeight;
      await new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)));
      const took = performance.now() - start;
      if (i >= 10) measured.push(took);
    }
    return measured.sort((a, b) => a - b);
  }, [...bytes], count, name);
  console.log(`page: convert 512 cities and show the table (${list.length} bytes, ${runs} runs; goal under 20 ms)`);
  report('as the page does it, rows off the screen laid out when seen', await measure(runs));
  const fromChoice = await chosen(runs);
  // For comparison: every row laid out at once, as a plain table would be.
  await page.addStyleTag({ content: '#cities [role="rowgroup"] { content-visibility: visible !important; }' });
  report('every row laid out at once', await measure(runs));
  console.log(`page: from a 512-city file chosen to the frame that shows its table (${runs} runs; goal under 50 ms)`);
  report('chosen in the list\'s input', fromChoice);
  if (workbook === null) {
    console.log('page: no .xlsx case (it needs Debian\'s python3-openpyxl)');
  } else {
    console.log(`page: from a 512-city .xlsx chosen to the frame that shows its table (${workbook.length} bytes, ` +
      `${runs} runs; goal under 50 ms)`);
    report('chosen in the list\'s input', await chosen(runs, workbook, 'bench.xlsx'));
  }
} finally {
  await browser.close();
  await server.close();
}
