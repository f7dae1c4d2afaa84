// Opens the built page in headless Chromium (Debian's, driven by
// puppeteer-core, which downloads no browser) from file:// and from a static
// server on 127.0.0.1 that this test starts and stops; gives it the sample,
// a damaged copy and a text file, and checks what it shows, that its zip
// holds exactly what the native d88cut cuts, and that it asks nothing of any
// other origin.
//
//   node browser_test.mjs SITE_INDEX_HTML SAMPLE NATIVE_BUILD
// CHROMIUM names the browser, else chromium is looked for on PATH.
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { delimiter, dirname, join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { unzipSync } from 'fflate';
import puppeteer from 'puppeteer-core';

const [indexHtml, samplePath, nativeBuild] = process.argv.slice(2).map((arg) => resolve(arg));
const scratch = mkdtempSync(join(tmpdir(), 'd88web-browser-'));

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || '').split(delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      if (existsSync(join(dir, name))) return join(dir, name);
    }
  }
  return null;
}

const chromium = findChromium();
if (chromium === null) {
  console.log('skipped: no chromium on PATH (set CHROMIUM)');
  process.exit(0);
}

let passed = 0;
let failed = 0;
function check(what, ok, detail = '') {
  if (ok) {
    passed++;
  } else {
    failed++;
    console.log(`FAILED: ${what} ${detail}`);
  }
}

// The files that the native d88cut cuts from `image`.
function nativeCut(image) {
  const dir = mkdtempSync(join(scratch, 'native-'));
  spawnSync(join(nativeBuild, 'd88cut/d88cut'), [image], { cwd: dir });
  const files = {};
  for (const name of readdirSync(dir)) files[name] = readFileSync(join(dir, name));
  return files;
}

// The inputs, named as a user's files would be.
const sample = readFileSync(samplePath);
const inputs = join(scratch, 'inputs');
mkdirSync(inputs);
writeFileSync(join(inputs, 'sample.d88'), sample);
// The Excite disk cut off inside EXCITE1's run: it is short, the image too.
writeFileSync(join(inputs, 'damaged.d88'), sample.subarray(0, 806896 + 30000));
writeFileSync(join(inputs, 'notes.txt'), 'hello world\n'.repeat(200));

// A static server for the site's folder, on a port of the loopback address.
const site = dirname(indexHtml);
const server = createServer((request, response) => {
  const path = join(site, new URL(request.url, 'http://127.0.0.1').pathname);
  if (!path.startsWith(site) || !existsSync(path)) {
    response.writeHead(404).end();
    return;
  }
  response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' }).end(readFileSync(path));
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const origin = `http://127.0.0.1:${server.address().port}`;

const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
              '--disable-component-update', '--disable-sync'];
// Chromium's sandbox will not start as root; the project's users are not root.
if (process.getuid?.() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({
  executablePath: chromium, headless: true, args, userDataDir: join(scratch, 'profile'),
});

async function waitForFile(path, timeout = 30000) {
  const end = Date.now() + timeout;
  while (Date.now() < end) {
    if (existsSync(path) && !existsSync(`${path}.crdownload`)) return true;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  return false;
}

async function upload(page, name, results) {
  const input = await page.$('#files');
  await input.uploadFile(join(inputs, name));
  await page.waitForFunction((count) => document.querySelectorAll('section.result').length === count,
                             { timeout: 60000 }, results);
  // The newest result stands first.
  return page.$eval('section.result', (section) => section.innerText);
}

async function tryPage(url, full) {
  const page = await browser.newPage();
  const requests = [];
  page.on('request', (request) => requests.push(request.url()));
  const pageErrors = [];
  page.on('pageerror', (error) => pageErrors.push(String(error)));
  const downloads = mkdtempSync(join(scratch, 'downloads-'));
  const session = await page.createCDPSession();
  await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  await page.goto(url, { waitUntil: 'load' });

  const shown = await upload(page, 'sample.d88', 1);
  for (const line of ['Disk A を認識しました.', 'Disk B (エキサイト) を認識しました.',
                      'cutting ... PROG', 'cutting ... SASURAI15', 'cutting ... EXCITE3']) {
    check(`${url}: the line "${line}" is shown`, shown.includes(line));
  }
  check(`${url}: the system disk is named`, shown.includes('the system disk (Disk A)'));
  const listed = await page.$$eval('section.result ul.files li', (items) => items.map((i) => i.innerText));
  const native = nativeCut(join(inputs, 'sample.d88'));
  check(`${url}: every file is listed with its size`, listed.length === Object.keys(native).length &&
        Object.entries(native).every(([name, bytes]) =>
          listed.some((item) => item.includes(`Download ${name}`) && item.includes(`${bytes.length} bytes`))),
        `${listed.length} listed, ${Object.keys(native).length} cut natively`);

  const zipButton = await page.$('section.result button.zip');
  check(`${url}: the zip control says zip`, /zip/i.test(await zipButton.evaluate((b) => b.innerText)));
  await zipButton.click();
  const zipPath = join(downloads, 'sample.zip');
  if (await waitForFile(zipPath)) {
    const entries = unzipSync(new Uint8Array(readFileSync(zipPath)));
    check(`${url}: the zip holds d88cut's files`,
          Object.keys(entries).sort().join() === Object.keys(native).sort().join(),
          `${Object.keys(entries).sort().join()} against ${Object.keys(native).sort().join()}`);
    check(`${url}: each entry is byte for byte the native cut`,
          Object.entries(native).every(([name, bytes]) =>
            entries[name] !== undefined && Buffer.from(entries[name]).equals(bytes)));
  } else {
    check(`${url}: the zip is downloaded`, false);
  }

  if (full) {
    const damaged = await upload(page, 'damaged.d88', 2);
    check(`${url}: a damaged container says what is wrong`,
          damaged.includes('it reaches past the end of the file'), damaged.slice(0, 400));
    check(`${url}: a damaged container shows its verdicts`, /EXCITE1\s+short/.test(damaged),
          damaged.slice(0, 800));
    const text = await upload(page, 'notes.txt', 3);
    check(`${url}: a text file is no D88 file`, text.includes('not a D88 disk image'), text.slice(0, 300));
  }

  const foreign = requests.filter((request) =>
    !(request.startsWith('file:') || request.startsWith('data:') || request.startsWith('blob:') ||
      request.startsWith(`${origin}/`)));
  check(`${url}: no request goes to another origin`, foreign.length === 0, foreign.join(' '));
  check(`${url}: no script error`, pageErrors.length === 0, pageErrors.join(' '));
  await page.close();
}

try {
  await tryPage(pathToFileURL(indexHtml).href, true);
  await tryPage(`${origin}/index.html`, false);
} finally {
  await browser.close();
  server.close();
  rmSync(scratch, { recursive: true, force: true });
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 && passed > 0 ? 0 : 1);
