// What the page's test and benchmark share: the page served on 127.0.0.1,
// Debian's chromium started headless through puppeteer-core, and files the
// page downloads caught where a test can read them.
import { spawnSync } from 'node:child_process';
import { accessSync, constants, existsSync, mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { delimiter, dirname, extname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export const sourceDir = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');
export const pageDir = join(sourceDir, 'web');
export const builtPageDir = join(sourceDir, 'build-web', 'web');
export const program = join(sourceDir, 'build', 'Zelvorn');

// The first chromium on the PATH, or null.
export function findChromium() {
  for (const name of ['chromium', 'chromium-browser']) {
    for (const dir of (process.env.PATH || '').split(delimiter)) {
      const candidate = join(dir, name);
      try {
        accessSync(candidate, constants.X_OK);
        return candidate;
      } catch {
        // not here
      }
    }
  }
  return null;
}

// Why the page cannot be tested here, or null when it can.
export function missingTools() {
  if (findChromium() === null) return 'chromium is not installed';
  for (const file of [join(builtPageDir, 'zelvorn.js'), program]) {
    try {
      accessSync(file);
    } catch {
      return `${file} is not built (cmake --build --preset web, and --preset default)`;
    }
  }
  return null;
}

const types = {
  '.html': 'text/html; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.webmanifest': 'application/manifest+json',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
};

// Serves the page's own files from web/ and the built module beside them,
// as any static file server would. Resolves to {url, close()}.
export function servePage() {
  const server = createServer((request, response) => {
    const name = new URL(request.url, 'http://127.0.0.1').pathname.replace(/^\/+/, '') || 'index.html';
    if (!/^[\w.-]+$/.test(name)) {
      response.writeHead(404).end();
      return;
    }
    const file = name === 'zelvorn.js' ? join(builtPageDir, name) : join(pageDir, name);
    try {
      const body = readFileSync(file);
      response.writeHead(200, { 'Content-Type': types[extname(name)] || 'application/octet-stream' }).end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  return new Promise((done) => {
    server.listen(0, '127.0.0.1', () => {
      done({
        url: `http://127.0.0.1:${server.address().port}/`,
        close: () => new Promise((closed) => server.close(closed)),
      });
    });
  });
}

// Starts chromium headless with a fresh profile. Resolves to the browser;
// closing it removes the profile.
export async function launchBrowser() {
  const { default: puppeteer } = await import('puppeteer-core');
  const profile = mkdtempSync(join(tmpdir(), 'zelvorn-chromium-'));
  const args = [
    '--headless',
    '--disable-gpu',
    '--disable-quic',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    `--user-data-dir=${profile}`,
  ];
  // The sandbox cannot start for root; everyone else keeps it.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  args.push('about:blank');
  const browser = await puppeteer.launch({
    executablePath: findChromium(),
    ignoreDefaultArgs: true,
    pipe: true,
    args,
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

// Lets `page` download into a fresh folder. Returns take(action), which runs
// `action` (a click), waits for the download it starts and resolves to
// {name, bytes}.
export async function catchDownloads(page) {
  const session = await page.browser().target().createCDPSession();
  return async (action) => {
    const folder = mkdtempSync(join(tmpdir(), 'zelvorn-download-'));
    try {
      await session.send('Browser.setDownloadBehavior', {
        behavior: 'allow',
        downloadPath: folder,
        eventsEnabled: true,
      });
      let name = null;
      const finished = new Promise((done, failed) => {
        const timer = setTimeout(() => failed(new Error('no download within 10 s')), 10000);
        session.on('Browser.downloadWillBegin', (event) => {
          name = event.suggestedFilename;
        });
        session.on('Browser.downloadProgress', function progress(event) {
          if (event.state === 'completed' || event.state === 'canceled') {
            clearTimeout(timer);
            session.off('Browser.downloadProgress', progress);
            if (event.state === 'completed') done();
            else failed(new Error('the download was cancelled'));
          }
        });
      });
      await action();
      await finished;
      const [file] = readdirSync(folder);
      return { name, bytes: readFileSync(join(folder, file)) };
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
  };
}

// Runs the program in a fresh folder as a user would: `script` gets the
// folder's file `name` holding `input`, then the program, as $1 and $2.
function runProgram(script, name, input) {
  const folder = mkdtempSync(join(tmpdir(), 'zelvorn-native-'));
  try {
    const run = spawnSync('sh', ['-c', `cat > "$1" && ${script}`, 'sh', name, program], { cwd: folder, input });
    if (run.error) throw run.error;
    const made = join(folder, name.replace(/\.(txt|csv)$/i, '.pdb'));
    return {
      status: run.status,
      stdout: run.stdout,
      stderr: run.stderr.toString(),
      database: /\.(txt|csv)$/i.test(name) && existsSync(made) ? readFileSync(made) : null,
    };
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

// What the program does with the list `listBytes` in a file named `name`,
// given the options `options` (words without spaces) before the base name:
// {database, stderr}, its warnings being part of a run that succeeds.
export function nativeConversion(listBytes, { name = 'list.txt', options = [] } = {}) {
  const run = runProgram(`"$2" ${options.join(' ')} "$(basename "$1" .txt)"`, name, listBytes);
  if (run.status !== 0 || run.database === null) throw new Error(`the program failed: ${run.stderr}`);
  return { database: run.database, stderr: run.stderr };
}

// The database the program writes from the list `listBytes`.
export function nativeDatabase(listBytes, options = []) {
  return nativeConversion(listBytes, { options }).database;
}

// The program's --list of `databaseBytes` in a file named `name`, given the
// options `options` (words without spaces), as {status, stdout, stderr}.
export function nativeListing(databaseBytes, name, options = []) {
  return runProgram(`"$2" --list ${options.join(' ')} "$1"`, name, databaseBytes);
}
