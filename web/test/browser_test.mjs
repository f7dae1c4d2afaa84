// Opens the built page in headless Chromium (Debian's, driven by
// puppeteer-core, which downloads no browser) from file:// and from a static
// server on 127.0.0.1 that this test starts and stops; gives it the sample,
// a damaged copy and a text file, and checks what it shows, that its zip
// holds exactly what the native d88cut cuts, and that it asks nothing of any
// other origin.
//
// It also measures the contrast of the page's colours in both schemes, the
// names of its controls, where the focus goes, the keyboard on the chooser,
// the sample button, and keeps screenshots at two sizes in SCREENSHOTS for a
// person to look at (no test compares pixels).
//
// The MS-DOS, Hu-BASIC and F-BASIC disks and the dumps it gives the page are
// made by the module (MODULE_NODE_JS) from the sample builders and the
// table's writers.
//
//   node browser_test.mjs SITE_INDEX_HTML SAMPLE NATIVE_BUILD SCREENSHOTS MODULE_NODE_JS
// CHROMIUM names the browser, else chromium is looked for on PATH.
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { delimiter, dirname, join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { unzipSync, zipSync } from 'fflate';
import puppeteer from 'puppeteer-core';

import { SAMPLES, sample as makeSample } from '../src/job.js';

const [indexHtml, samplePath, nativeBuild, screenshots, moduleJs] =
  process.argv.slice(2).map((arg) => resolve(arg));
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
// Two system disks: each image's files are offered apart.
writeFileSync(join(inputs, 'two.d88'), Buffer.concat([sample, sample]));
// A name of the page's own capture files.
writeFileSync(join(inputs, 'cut.out'), sample);
// An edited PROG, alone and in zips: one that fits, one too long for its run.
const cutByNative = nativeCut(join(inputs, 'sample.d88'));
const editedProg = Buffer.from(cutByNative.PROG);
for (let i = 0; i < editedProg.length; i += 101) editedProg[i] ^= 0x5a;
mkdirSync(join(inputs, 'edited'));
mkdirSync(join(inputs, 'unchanged'));
writeFileSync(join(inputs, 'unchanged', 'PROG'), cutByNative.PROG);
writeFileSync(join(inputs, 'edited', 'PROG'), editedProg);
writeFileSync(join(inputs, 'edited.zip'), zipSync({ 'game/PROG': new Uint8Array(editedProg) }));
writeFileSync(join(inputs, 'long.zip'), zipSync({ PROG: new Uint8Array(1 << 20) }));
// The disk BASIC sample as the native build made it, an edited HELLO.BAS of
// it, and what the native d88fs makes of it by put and by rm.
const d88fs = join(nativeBuild, 'd88fs/d88fs');
const fat8Path = join(nativeBuild, 'fat8.d88');
const fat8Out = join(scratch, 'fat8-out');
mkdirSync(fat8Out);
spawnSync(d88fs, ['get', '-C', fat8Out, fat8Path]);
const editedHello = Buffer.from(readFileSync(join(fat8Out, 'HELLO.BAS')));
editedHello.write('10 PRINT "EDITED"', 0);
mkdirSync(join(inputs, 'fat8-edited'));
writeFileSync(join(inputs, 'fat8-edited', 'HELLO.BAS'), editedHello);
const nativeFsPut = join(scratch, 'native-fs-put.d88');
spawnSync(d88fs, ['put', fat8Path, nativeFsPut, join(inputs, 'fat8-edited', 'HELLO.BAS')]);
const nativeFsRm = join(scratch, 'native-fs-rm.d88');
spawnSync(d88fs, ['rm', fat8Path, nativeFsRm, 'HELLO.BAS']);
const fat8Listing = JSON.parse(spawnSync(d88fs, ['ls', '-a', '--json', fat8Path]).stdout.toString('utf8'));
// What the native d88put makes of the sample with the edited PROG.
const nativePut = join(scratch, 'native-put.d88');
spawnSync(join(nativeBuild, 'd88put/d88put'),
          ['-C', join(inputs, 'edited'), join(inputs, 'sample.d88'), nativePut]);

// An MS-DOS (FAT12) disk, as D88 and as a raw dump, a Hu-BASIC and an
// F-BASIC disk and a disk that FAT8 and FAT12 both read, made by the module; an edited file of the MS-DOS disk's
// folder and of its root; and what the native d88fs put and d88conv make
// of them.
const module = await createRequire(import.meta.url)(moduleJs)();
writeFileSync(join(inputs, 'dos.d88'), makeSample(module, SAMPLES.fat12));
writeFileSync(join(inputs, 'dos.hdm'), makeSample(module, SAMPLES.fat12, 'raw'));
writeFileSync(join(inputs, 'x1.d88'), makeSample(module, SAMPLES.hu));
writeFileSync(join(inputs, 'fm7.d77'), makeSample(module, SAMPLES.fbasic));
writeFileSync(join(inputs, 'both.d88'), makeSample(module, SAMPLES.fat8AndFat12));
const dosOut = join(scratch, 'dos-out');
mkdirSync(dosOut);
spawnSync(d88fs, ['get', '-C', dosOut, join(inputs, 'dos.d88')]);
mkdirSync(join(inputs, 'dos-edited'));
for (const file of ['GAMES/PLAY.COM', 'README.TXT']) {
  const edited = Buffer.from(readFileSync(join(dosOut, file)));
  edited.write('EDITED', 0);
  writeFileSync(join(inputs, 'dos-edited', file.split('/').pop()), edited);
}
const nativeDosPut = join(scratch, 'native-dos-put.d88');
spawnSync(d88fs, ['put', '--as', 'GAMES/PLAY.COM', join(inputs, 'dos.d88'), nativeDosPut,
                  join(inputs, 'dos-edited', 'PLAY.COM')]);
// A put into the raw dump writes a raw dump, as the native put into a NEW
// of no extension does.
const nativeHdmPut = join(scratch, 'native-hdm-put');
spawnSync(d88fs, ['put', join(inputs, 'dos.hdm'), nativeHdmPut, join(inputs, 'dos-edited', 'README.TXT')]);
const nativeFm7Rm = join(scratch, 'native-fm7-rm.d77');
spawnSync(d88fs, ['rm', join(inputs, 'fm7.d77'), nativeFm7Rm, 'HELLO']);
const d88conv = join(nativeBuild, 'd88conv/d88conv');
const nativeConverted = join(scratch, 'native-dos.d88');
spawnSync(d88conv, [join(inputs, 'dos.hdm'), nativeConverted]);
// The disk BASIC disk with a CRC error in a sector, which a raw dump
// cannot hold: refused, then written --lossy.
const bad = Buffer.from(readFileSync(fat8Path));
bad[bad.readUInt32LE(0x20 + 4 * 2) + 8] = 0xB0;
writeFileSync(join(inputs, 'bad.d88'), bad);
const nativeRefused = spawnSync(d88conv, ['bad.d88', join(scratch, 'refused.2d')], { cwd: inputs })
  .stderr.toString('utf8').split('\n').filter((l) => l !== '').map((l) => l.replace(/^d88conv: /, ''));
const nativeSecond = join(scratch, 'native-two-2.imd');
spawnSync(d88conv, ['--image', '2', join(inputs, 'two.d88'), nativeSecond]);
const nativeLossy = join(scratch, 'native-lossy.2d');
spawnSync(d88conv, ['--lossy', join(inputs, 'bad.d88'), nativeLossy]);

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
  return newest(page, results);
}

// The text of the newest result, which stands first, once there are `results`.
async function newest(page, results) {
  await page.waitForFunction((count) => document.querySelectorAll('section.result').length === count,
                             { timeout: 60000 }, results);
  return page.$eval('section.result', (section) => section.textContent);
}

// WCAG's contrast ratio of two CSS colours "rgb(r, g, b)".
function contrast(a, b) {
  const luminance = (color) => {
    const [r, g, b2] = color.match(/\d+(\.\d+)?/g).slice(0, 3).map(Number).map((c) => {
      const s = c / 255;
      return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b2;
  };
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

// The page's pairs of colours, as the browser computes them in the scheme
// now in force: [what, foreground, background, least ratio].
async function colourPairs(page) {
  return page.evaluate(() => {
    const style = (selector) => getComputedStyle(document.querySelector(selector));
    const body = style('body');
    const probe = (cls) => {
      const node = document.createElement('p');
      node.className = cls;
      document.body.append(node);
      const color = getComputedStyle(node).color;
      node.remove();
      return color;
    };
    const button = style('#choose-files');
    const secondary = style('#sample');
    return [
      ['text', body.color, body.backgroundColor, 4.5],
      ['a problem', probe('problem'), body.backgroundColor, 4.5],
      ['a flagged sector', probe('flagged'), body.backgroundColor, 4.5],
      ['a hint', probe('hint'), body.backgroundColor, 4.5],
      ['a button', button.color, button.backgroundColor, 4.5],
      ['an outlined button', secondary.color, secondary.backgroundColor, 4.5],
      ['a button against the page', button.backgroundColor, body.backgroundColor, 3],
      ['the focus ring', getComputedStyle(document.documentElement).getPropertyValue('--accent').trim()
        .replace(/^#(..)(..)(..)$/, (m, r, g, b) => `rgb(${parseInt(r, 16)}, ${parseInt(g, 16)}, ${parseInt(b, 16)})`),
       body.backgroundColor, 3],
    ];
  });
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
  await page.setViewport({ width: 1280, height: 800 });
  await page.goto(url, { waitUntil: 'load' });

  // With no results, the clear button is not shown, and clearing nothing
  // says nothing.
  check(`${url}: an empty page shows no clear button`, await page.$eval('#clear', (button) =>
    getComputedStyle(button).display === 'none' && button.getClientRects().length === 0));
  await page.$eval('#clear', (button) => button.click());
  check(`${url}: clearing nothing says nothing`,
        await page.$eval('#status', (node) => node.textContent) === '');

  // The first screen says which sample is which kind of disk, on a phone too.
  for (const [width, height] of [[1280, 800], [390, 844]]) {
    await page.setViewport({ width, height });
    const samples = await page.evaluate(() => ['sample', 'sample-fat8'].map((id) => {
      const button = document.getElementById(id);
      const words = button.closest('li');
      return { label: button.getAttribute('aria-label') ?? button.textContent,
               words: words?.textContent ?? '',
               bottom: (words ?? button).getBoundingClientRect().bottom };
    }));
    check(`${url}: at ${width} px the sample is said to be a system disk and an Excite disk`,
          /system disk \(Disk A\)/.test(samples[0].label) && /Excite disk \(Disk B\)/.test(samples[0].label) &&
            /system disk \(Disk A\)/.test(samples[0].words) && !/disk BASIC/.test(samples[0].words) &&
            samples[0].bottom <= height, JSON.stringify(samples[0]));
    check(`${url}: at ${width} px the disk BASIC sample is said to be a FAT8 disk`,
          /disk BASIC \(FAT8\)/.test(samples[1].label) && /disk BASIC \(FAT8\)/.test(samples[1].words) &&
            !/Excite/.test(samples[1].words) && samples[1].bottom <= height, JSON.stringify(samples[1]));
  }
  await page.setViewport({ width: 1280, height: 800 });

  const shown = await upload(page, 'sample.d88', 1);
  check(`${url}: the summary says what the file is`,
        shown.includes('2 disk images: the system disk (Disk A) and the Excite disk (Disk B).'),
        shown.slice(0, 300));
  check(`${url}: the summary says what is ready`, shown.includes('26 files are ready'));
  const top = await page.$eval('section.result', (section) => {
    const bottom = (node) => node.getBoundingClientRect().bottom + window.scrollY;
    return { answer: bottom(section.querySelector('.answer')),
             zip: bottom(section.querySelector('button.zip')) };
  });
  check(`${url}: the summary and the zip stand in the first screen`,
        top.answer <= 800 && top.zip <= 800, JSON.stringify(top));
  check(`${url}: the focus moves to the new result`,
        await page.evaluate(() => document.activeElement === document.querySelector('section.result h2')));
  const names = await page.$$eval('section.result button', (buttons) =>
    buttons.map((b) => b.getAttribute('aria-label')).filter(Boolean));
  check(`${url}: each download says which file of which container`,
        names.includes('Download PROG from sample.d88') &&
        names.includes('Download all 26 files from sample.d88 as sample.zip'), names.slice(0, 3).join(' | '));
  for (const line of ['Disk A を認識しました.', 'Disk B (エキサイト) を認識しました.',
                      'cutting ... PROG', 'cutting ... SASURAI15', 'cutting ... EXCITE3']) {
    check(`${url}: the line "${line}" is shown`, shown.includes(line));
  }
  check(`${url}: the system disk is named`, shown.includes('the system disk (Disk A)'));
  const listed = await page.$$eval('section.result ul.files li', (items) => items.map((i) => i.textContent));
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
    const wanted = ['sample/', ...Object.keys(native).map((name) => `sample/${name}`)].sort().join();
    check(`${url}: the zip holds d88cut's files in a folder named after the container`,
          Object.keys(entries).sort().join() === wanted,
          `${Object.keys(entries).sort().join()} against ${wanted}`);
    check(`${url}: each entry is byte for byte the native cut`,
          Object.entries(native).every(([name, bytes]) =>
            entries[`sample/${name}`] !== undefined && Buffer.from(entries[`sample/${name}`]).equals(bytes)));
  } else {
    check(`${url}: the zip is downloaded`, false);
  }

  if (full) {
    const damaged = await upload(page, 'damaged.d88', 2);
    check(`${url}: a damaged container says what is wrong`,
          damaged.includes('it reaches past the end of the file'), damaged.slice(0, 400));
    check(`${url}: a damaged container shows its verdicts`, /EXCITE1\s*incomplete/.test(damaged),
          damaged.slice(0, 800));
    const text = await upload(page, 'notes.txt', 3);
    check(`${url}: a text file is none of the formats, which are named`,
          text.includes('notes.txt is none of the formats this page reads: D88 (.d88') &&
            text.includes('not a D88 file: '), text.slice(0, 300));
    check(`${url}: a text file's message names no exit status`, !/exit status/i.test(text));
    await upload(page, 'two.d88', 4);
    const twice = await page.$$eval('section.result:first-of-type button', (buttons) =>
      buttons.map((b) => b.getAttribute('aria-label')).filter(Boolean));
    check(`${url}: two disks of one kind offer each image's files apart`,
          twice.includes('Download PROG of image 0 from two.d88') &&
          twice.includes('Download PROG of image 2 from two.d88'), twice.slice(0, 4).join(' | '));
    const own = await upload(page, 'cut.out', 5);
    check(`${url}: an image named like the page's own files is cut`, own.includes('26 files are ready'));

    // On a phone too, the sample's answer and its zip stand in the screen
    // that the page shows once it is done.
    await page.setViewport({ width: 390, height: 844 });
    await page.click('#sample');
    const tried = await newest(page, 6);
    check(`${url}: the sample button tries the sample`,
          tried.includes('2 disk images') && tried.includes('26 files are ready'), tried.slice(0, 200));
    const phone = await page.$eval('section.result button.zip', (button) => {
      const box = button.getBoundingClientRect();
      return { top: box.top, bottom: box.bottom };
    });
    check(`${url}: at 390 px the zip stands in the screen after the sample`,
          phone.top >= 0 && phone.bottom <= 844, JSON.stringify(phone));
    await page.setViewport({ width: 1280, height: 800 });
    // A disk BASIC disk: its files by the names d88fs gives them.
    await page.click('#sample-fat8');
    const basic = await newest(page, 7);
    check(`${url}: the disk BASIC sample lists its files`,
          basic.includes('1 disk image: a disk BASIC (FAT8) disk.') &&
            basic.includes('4 files are ready') && basic.includes('Download \uff83\uff7d\uff84.DAT'),
          basic.slice(0, 300));

    // Its table, as `d88fs ls -a` gives it: every entry, the deleted one
    // marked, each live one with a way to remove it.
    await page.$eval('section.result', (section) => {
      for (const details of section.querySelectorAll('details.holds, details.image')) details.open = true;
    });
    const rows = await page.$$eval('section.result:first-of-type table.fs-files tbody tr', (trs) =>
      trs.map((tr) => ({ cells: [...tr.cells].map((td) => td.textContent),
                         deleted: tr.classList.contains('deleted'),
                         remove: tr.querySelector('button.rm')?.getAttribute('aria-label') ?? null })));
    const wantedRows = fat8Listing.images[0].files.map((file) => {
      const words = file.attribute_words.split(', ');
      return { cells: [file.name, words.filter((w) => w !== 'read-only').join(', '),
                       file.deleted ? '—' : String(file.size),
                       words.includes('read-only') ? 'read-only' : '—',
                       file.deleted ? 'deleted' : 'complete', file.deleted ? '' : 'Remove'],
               deleted: file.deleted,
               remove: file.deleted ? null : `Remove ${file.name} from image 0 of fat8.d88` };
    });
    check(`${url}: the disk BASIC table is what d88fs ls -a lists`,
          fat8Listing.version === 2 && fat8Listing.images[0].files.some((f) => f.deleted) &&
            JSON.stringify(rows) === JSON.stringify(wantedRows),
          `${JSON.stringify(rows)} against ${JSON.stringify(wantedRows)}`);

    // rm of a file: the new D88 file is the native d88fs rm's.
    const fat8Result = 'section.result:first-of-type';
    rmSync(join(downloads, 'fat8-edited.d88'), { force: true });
    await page.click(`${fat8Result} button[aria-label="Remove HELLO.BAS from image 0 of fat8.d88"]`);
    await page.waitForSelector(`${fat8Result} button.rm-download`, { timeout: 60000 });
    const removed = await page.$eval(`${fat8Result} .rm-result`, (node) => node.textContent);
    check(`${url}: rm says what it removed`, removed.includes('HELLO.BAS is removed') &&
          !removed.includes('/job/'), removed.slice(0, 300));
    await page.click(`${fat8Result} button.rm-download`);
    const rmPath = join(downloads, 'fat8-edited.d88');
    check(`${url}: the new D88 file of rm is the native d88fs rm's`,
          await waitForFile(rmPath) && readFileSync(rmPath).equals(readFileSync(nativeFsRm)));
    // A read-only file is refused, as the command refuses it: nothing to download.
    await page.click(`${fat8Result} button[aria-label="Remove README from image 0 of fat8.d88"]`);
    await page.waitForFunction((at) => document.querySelector(`${at} .rm-result`).textContent
      .includes('cannot be removed'), { timeout: 60000 }, fat8Result);
    const refusedRm = await page.$eval(`${fat8Result} .rm-result`, (node) => node.textContent);
    check(`${url}: rm of a read-only file is refused, with no download`,
          refusedRm.includes('read-only') && !refusedRm.includes('--force') &&
            await page.$(`${fat8Result} button.rm-download`) === null,
          refusedRm.slice(0, 300));

    // Put back into the result's own disk, its bytes kept from the sample,
    // the way back's section right after the result.
    const putAfter = async (section) => {
      await page.$eval(section, (node) => node.querySelector('button.put-back').click());
      return page.$eval(section, (node) => ({
        next: node.nextElementSibling?.id ?? null,
        name: document.getElementById('original-name').textContent,
        focus: document.activeElement?.id ?? null,
      }));
    };
    const placed = await putAfter(fat8Result);
    check(`${url}: put back into the disk BASIC result stands right after it`,
          placed.next === 'put' && placed.name === 'fat8.d88' && placed.focus === 'choose-edited',
          JSON.stringify(placed));
    rmSync(join(downloads, 'fat8-edited.d88'), { force: true });
    await (await page.$('#put-files')).uploadFile(join(inputs, 'fat8-edited', 'HELLO.BAS'));
    await page.waitForSelector('#put-download', { timeout: 60000 });
    await page.click('#put-download');
    check(`${url}: put back into the disk BASIC result makes the native d88fs put's file`,
          await waitForFile(rmPath) && readFileSync(rmPath).equals(readFileSync(nativeFsPut)));
    // And into the system and Excite disks of the file chosen first, the
    // oldest result: no file is chosen again.
    const oldest = 'section.result:nth-last-child(1 of .result)';
    const placedOld = await putAfter(oldest);
    check(`${url}: put back into the first result stands right after it`,
          placedOld.next === 'put' && placedOld.name === 'sample.d88' &&
            await page.$eval(oldest, (node) => node.textContent.includes('26 files are ready')),
          JSON.stringify(placedOld));
    rmSync(join(downloads, 'sample-edited.d88'), { force: true });
    await (await page.$('#put-files')).uploadFile(join(inputs, 'edited', 'PROG'));
    await page.waitForFunction(() => document.querySelector('#put-result').textContent
      .includes('PROG goes back whole'), { timeout: 60000 });
    await page.waitForSelector('#put-download', { timeout: 60000 });
    await page.click('#put-download');
    check(`${url}: put back into the first result makes the native d88put's file`,
          await waitForFile(join(downloads, 'sample-edited.d88')) &&
            readFileSync(join(downloads, 'sample-edited.d88')).equals(readFileSync(nativePut)));

    // The way back, against the native d88put, from the file and from a zip.
    await (await page.$('#put-original')).uploadFile(join(inputs, 'sample.d88'));
    // A file chosen for it takes the way back home, after the results.
    await page.waitForFunction(() => document.getElementById('results').nextElementSibling?.id === 'put',
                               { timeout: 60000 }).catch(() => {});
    check(`${url}: an original chosen for the way back takes it home`, await page.evaluate(() =>
      document.getElementById('results').nextElementSibling?.id === 'put'));
    for (const edited of ['edited/PROG', 'edited.zip']) {
      rmSync(join(downloads, 'sample-edited.d88'), { force: true });
      await (await page.$('#put-files')).uploadFile(join(inputs, edited));
      await page.waitForSelector('#put-download', { timeout: 60000 });
      const said = await page.$eval('#put-result', (node) => node.textContent);
      check(`${url}: the way back says what it puts, from ${edited}`,
            said.includes('PROG goes back whole (11520 bytes)'), said.slice(0, 200));
      await page.click('#put-download');
      const madePath = join(downloads, 'sample-edited.d88');
      check(`${url}: the new D88 file from ${edited} is the native d88put's`,
            await waitForFile(madePath) && readFileSync(madePath).equals(readFileSync(nativePut)));
    }
    await (await page.$('#put-files')).uploadFile(join(inputs, 'long.zip'));
    await page.waitForFunction(() => document.querySelector('#put-result').textContent
      .includes('Nothing can be put back'), { timeout: 60000 });
    const long = await page.$eval('#put-result', (node) => node.textContent);
    check(`${url}: a zip entry longer than its run is refused`,
          long.includes('PROG is longer than its place on the disk'), long.slice(0, 200));
    await (await page.$('#put-files')).uploadFile(join(inputs, 'unchanged', 'PROG'));
    await page.waitForFunction(() => document.querySelector('#put-result').textContent
      .includes('Nothing changed'), { timeout: 60000 });
    check(`${url}: a put that changes nothing offers no download`,
          await page.$('#put-download') === null);
    const putText = () => page.$eval('#put-result', (node) => node.textContent);
    const waitForPut = (text) => page.waitForFunction((wanted) =>
      document.querySelector('#put-result').textContent.includes(wanted), { timeout: 60000 }, text);

    // Where one kind of disk stands twice, the page asks which image the
    // files came from, and puts them there.
    await (await page.$('#put-original')).uploadFile(join(inputs, 'two.d88'));
    await (await page.$('#put-files')).uploadFile(join(inputs, 'edited', 'PROG'));
    await waitForPut('Which disk image did the files come from?');
    await page.waitForFunction(() => document.getElementById('edited-names').textContent === 'PROG');
    await page.select('#put-image', '2');
    await page.waitForSelector('#put-download', { timeout: 60000 });
    const chosen = await putText();
    check(`${url}: the image chosen takes the files`,
          chosen.includes('into image 2'), chosen.slice(0, 300));
    // A text file given as the original is what is blamed, in the page's
    // words: no path of the page's own is shown.
    await (await page.$('#put-original')).uploadFile(join(inputs, 'notes.txt'));
    await waitForPut('notes.txt is not a D88 file');
    const blamed = await putText();
    check(`${url}: a text file as the original is what is blamed`,
          !blamed.includes('left out') && !blamed.includes('/job/'), blamed.slice(0, 300));
    await (await page.$('#put-original')).uploadFile(join(inputs, 'sample.d88'));
    await (await page.$('#put-files')).uploadFile(join(inputs, 'notes.txt'));
    await waitForPut('Nothing can be put back');
    const nothing = await putText();
    check(`${url}: what d88put says is in the page's words`,
          !nothing.includes('/job/') && nothing.includes('sample.d88'), nothing.slice(0, 300));
    // The sample can be had as a file, to try the way back with.
    rmSync(join(downloads, 'sample.d88'), { force: true });
    await page.click('#sample-download');
    check(`${url}: the sample can be downloaded`,
          await waitForFile(join(downloads, 'sample.d88')) &&
            readFileSync(join(downloads, 'sample.d88')).equals(sample));
    await page.click('#sample-fat8-download');
    check(`${url}: the disk BASIC sample can be downloaded`,
          await waitForFile(join(downloads, 'fat8.d88')) &&
            readFileSync(join(downloads, 'fat8.d88')).equals(readFileSync(join(nativeBuild, 'fat8.d88'))));
    // Cleared while the way back stands among the results: it stays, at
    // home, and forgets the result's original.
    await putAfter('section.result:first-of-type');
    await page.click('#clear');
    check(`${url}: the results can be cleared`,
          await page.$$eval('section.result', (nodes) => nodes.length) === 0);
    check(`${url}: clearing keeps the way back, at home and without the result's original`,
          await page.evaluate(() => document.getElementById('results').nextElementSibling?.id === 'put' &&
            document.getElementById('original-name').textContent === ''));
    check(`${url}: clearing says so, and hides the clear button`, await page.evaluate(() =>
      document.getElementById('status').textContent === 'The results were cleared.' &&
      getComputedStyle(document.getElementById('clear')).display === 'none'));
    check(`${url}: the heading says what the page does`,
          (await page.$eval('h1', (node) => node.textContent)).includes('floppy disk image'));
    check(`${url}: the first screen says what the page takes`, await page.$eval('#takes', (node) => {
      const words = node.textContent.replace(/\s+/g, ' ');
      return node.getBoundingClientRect().bottom <= 800 &&
        ['.d88', '.hdm', '.fdi', '.dcp', '.nfd', '.imd', 'MS-DOS (FAT12)', 'Hu-BASIC', 'F-BASIC']
          .every((word) => words.includes(word));
    }));

    // An MS-DOS disk: its files listed, a folder's as DIR/NAME, one got,
    // and an edited file of the folder put back there by its name alone.
    const dos = await upload(page, 'dos.d88', 1);
    check(`${url}: the MS-DOS disk is said to be one, its files ready`,
          dos.includes('1 disk image: an MS-DOS (FAT12) disk.') && dos.includes('2 files are ready') &&
            dos.includes('Download GAMES/PLAY.COM'), dos.slice(0, 300));
    const first = 'section.result:first-of-type';
    const dosRows = await page.$$eval(`${first} table.fs-files tbody tr`, (trs) =>
      trs.map((tr) => [tr.cells[0].textContent, tr.querySelector('button.rm') !== null]));
    check(`${url}: its table names the folder's file DIR/NAME, and offers no removal of the folder`,
          JSON.stringify(dosRows) === JSON.stringify([['README.TXT', true], ['GAMES', false],
            ['GAMES/PLAY.COM', true], ['%E5LD.BAK', false]]), JSON.stringify(dosRows));
    rmSync(join(downloads, 'PLAY.COM'), { force: true });
    await page.$eval(`${first} button[aria-label="Download GAMES/PLAY.COM from dos.d88"]`,
                     (button) => button.click());
    check(`${url}: a folder's file is got by its name, the native get's bytes`,
          await waitForFile(join(downloads, 'PLAY.COM')) &&
            readFileSync(join(downloads, 'PLAY.COM')).equals(readFileSync(join(dosOut, 'GAMES/PLAY.COM'))),
          readdirSync(downloads).join(' '));
    await page.$eval(first, (node) => node.querySelector('button.put-back').click());
    rmSync(join(downloads, 'dos-edited.d88'), { force: true });
    await (await page.$('#put-files')).uploadFile(join(inputs, 'dos-edited', 'PLAY.COM'));
    await page.waitForSelector('#put-download', { timeout: 60000 });
    const dosPut = await putText();
    await page.click('#put-download');
    check(`${url}: the folder's file goes back there, as the native put --as DIR/NAME puts it`,
          dosPut.includes('GAMES/PLAY.COM replaces the file of its name') &&
            await waitForFile(join(downloads, 'dos-edited.d88')) &&
            readFileSync(join(downloads, 'dos-edited.d88')).equals(readFileSync(nativeDosPut)),
          dosPut.slice(0, 300));

    // Hu-BASIC and F-BASIC disks are listed by their file systems.
    const x1 = await upload(page, 'x1.d88', 2);
    check(`${url}: the Hu-BASIC disk is listed`, x1.includes('1 disk image: a Hu-BASIC disk.') &&
      x1.includes('Download GAMES/INNER.BIN') && x1.includes('Download 漢字.TXT'), x1.slice(0, 300));
    const fm7 = await upload(page, 'fm7.d77', 3);
    check(`${url}: the F-BASIC disk is listed`, fm7.includes('1 disk image: an F-BASIC disk.') &&
      fm7.includes('4 files are ready') && fm7.includes('Download HELLO'), fm7.slice(0, 300));
    // Removed from it, a file leaves a D77 file, as the native d88fs rm makes it.
    rmSync(join(downloads, 'fm7-edited.d77'), { force: true });
    await page.$eval(`${first} button[aria-label="Remove HELLO from image 0 of fm7.d77"]`,
                     (button) => button.click());
    await page.waitForSelector(`${first} button.rm-download`, { timeout: 60000 });
    await page.$eval(`${first} button.rm-download`, (button) => button.click());
    check(`${url}: rm of an F-BASIC file gives the native rm's fm7-edited.d77`,
          await waitForFile(join(downloads, 'fm7-edited.d77')) &&
            readFileSync(join(downloads, 'fm7-edited.d77')).equals(readFileSync(nativeFm7Rm)));

    // A disk that FAT8 and FAT12 both read: the visitor chooses, and it is
    // read again as that one.
    const bothShown = await upload(page, 'both.d88', 4);
    check(`${url}: a disk two file systems read says so, and offers each`,
          bothShown.includes('1 disk image: a disk that two file systems read.') &&
            bothShown.includes('reads as fat8 and fat12 alike') &&
            await page.$(`${first} button[data-fs="fat12"]`) !== null &&
            await page.$(`${first} button[data-fs="fat8"]`) !== null, bothShown.slice(0, 300));
    await page.click(`${first} button[data-fs="fat12"]`);
    const asFat12 = await newest(page, 5);
    check(`${url}: read as MS-DOS, its files are listed`,
          asFat12.includes('1 disk image: an MS-DOS (FAT12) disk.') &&
            asFat12.includes('2 files are ready') && asFat12.includes('Download GAMES/PLAY.COM'),
          asFat12.slice(0, 300));

    // A raw dump is listed as a D88 file is; a put into it gives a raw dump,
    // the native put's; converted to D88, it is the native d88conv's.
    const hdm = await upload(page, 'dos.hdm', 6);
    check(`${url}: a raw dump is listed as its disk`, hdm.includes('an MS-DOS (FAT12) disk') &&
      hdm.includes('2 files are ready'), hdm.slice(0, 300));
    await page.$eval(first, (node) => node.querySelector('button.put-back').click());
    rmSync(join(downloads, 'dos-edited.hdm'), { force: true });
    await (await page.$('#put-files')).uploadFile(join(inputs, 'dos-edited', 'README.TXT'));
    await page.waitForSelector('#put-download', { timeout: 60000 });
    const intoDump = await putText();
    await page.click('#put-download');
    check(`${url}: a put into a dump gives the dump the native put writes`,
          await waitForFile(join(downloads, 'dos-edited.hdm')) &&
            readFileSync(join(downloads, 'dos-edited.hdm')).equals(readFileSync(nativeHdmPut)),
          intoDump.slice(0, 300));
    const convertTo = async (to, at = first) => {
      await page.select(`${at} select.convert-to`, to);
      await page.click(`${at} button.convert-go`);
      await page.waitForFunction((where) => {
        const said = document.querySelector(`${where} .convert-result`);
        return said.querySelector('button') !== null || said.querySelector('.problem') !== null;
      }, { timeout: 60000 }, at);
      return page.$eval(`${at} .convert-result`, (node) => node.textContent);
    };
    const offered = await page.$$eval(`${first} select.convert-to option`, (options) =>
      options.map((option) => option.value));
    check(`${url}: a dump is offered every other format of the table`,
          JSON.stringify(offered) === JSON.stringify(['D88', 'FDI', 'DCP', 'NFD', 'NFD-r1', 'IMD']),
          JSON.stringify(offered));
    rmSync(join(downloads, 'dos.d88'), { force: true });
    await convertTo('D88');
    await page.click(`${first} button.convert-download`);
    check(`${url}: the dump converted to D88 is the native d88conv's`,
          await waitForFile(join(downloads, 'dos.d88')) &&
            readFileSync(join(downloads, 'dos.d88')).equals(readFileSync(nativeConverted)));

    // A disk a dump cannot hold: d88conv's refusal, word for word, and only
    // then the choice to write it without what the dump cannot hold.
    const badShown = await upload(page, 'bad.d88', 7);
    check(`${url}: what d88fs says of a flagged file names no path of the page's own`,
          badShown.includes('README: 1 sector flagged') && !badShown.includes('/job/'),
          badShown.slice(0, 400));
    const refusal = await convertTo('raw');
    const refusedLines = await page.$$eval(`${first} .convert-result ul.problem li`, (items) =>
      items.map((item) => item.textContent));
    check(`${url}: a refused conversion says d88conv's lines and offers --lossy`,
          JSON.stringify(refusedLines) === JSON.stringify(nativeRefused) &&
            refusal.includes('nothing was written (--lossy writes it without them)') &&
            await page.$(`${first} button.convert-lossy`) !== null &&
            await page.$(`${first} button.convert-download`) === null,
          `${JSON.stringify(refusedLines)} against ${JSON.stringify(nativeRefused)}`);
    rmSync(join(downloads, 'bad.2d'), { force: true });
    await page.click(`${first} button.convert-lossy`);
    await page.waitForSelector(`${first} button.convert-download`, { timeout: 60000 });
    const lost = await page.$eval(`${first} .convert-result`, (node) => node.textContent);
    await page.click(`${first} button.convert-download`);
    check(`${url}: asked, it writes what the native --lossy writes, and says what was lost`,
          lost.includes('lost: ') && await waitForFile(join(downloads, 'bad.2d')) &&
            readFileSync(join(downloads, 'bad.2d')).equals(readFileSync(nativeLossy)), lost.slice(0, 300));

    // Of a container of several disks, the image chosen is converted.
    await upload(page, 'two.d88', 8);
    await page.select(`${first} select.convert-image`, '2');
    rmSync(join(downloads, 'two-2.imd'), { force: true });
    await convertTo('IMD');
    await page.click(`${first} button.convert-download`);
    check(`${url}: the image chosen of several is converted, as the native --image converts it`,
          await waitForFile(join(downloads, 'two-2.imd')) &&
            readFileSync(join(downloads, 'two-2.imd')).equals(readFileSync(nativeSecond)));

    // The key must reach the chooser and make it open the file input. What
    // the input's click does is counted in the page, armed before the key:
    // the system's file dialog, whose interception the browser may arm after
    // the key has come, is no part of what the page decides.
    for (const key of ['Enter', 'Space']) {
      await page.evaluate(() => {
        window.chooserOpened = 0;
        document.getElementById('files').click = () => { window.chooserOpened += 1; };
      });
      await page.focus('#choose-files');
      await page.waitForFunction(() => document.activeElement?.id === 'choose-files');
      await page.keyboard.press(key);
      const opened = await page.waitForFunction(() => window.chooserOpened === 1, { timeout: 5000 })
        .then(() => true, () => false);
      check(`${url}: ${key} on the chooser opens it`, opened);
      await page.evaluate(() => { delete document.getElementById('files').click; });
    }

    for (const scheme of ['light', 'dark']) {
      await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: scheme }]);
      for (const [what, fore, back, least] of await colourPairs(page)) {
        const ratio = contrast(fore, back);
        check(`${url}: ${what} in the ${scheme} scheme has a contrast of ${least}:1`, ratio >= least,
              `${ratio.toFixed(2)}:1 (${fore} on ${back})`);
      }
      if (screenshots) {
        mkdirSync(screenshots, { recursive: true });
        for (const [width, height] of [[1280, 800], [390, 844]]) {
          await page.setViewport({ width, height });
          await page.screenshot({ path: join(screenshots, `page-${scheme}-${width}x${height}.png`) });
        }
        await page.setViewport({ width: 1280, height: 800 });
      }
    }
    await page.emulateMediaFeatures([]);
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
