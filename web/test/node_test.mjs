// Runs the WebAssembly d88cut and d88info, as the page does, under node on the
// sample and on damaged copies of it, and holds every byte they write (lines,
// messages, files, exit status, the JSON) against the native commands'.
//
//   node node_test.mjs MODULE_NODE_JS SAMPLE NATIVE_BUILD
import { spawnSync } from 'node:child_process';
import {
  existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync,
} from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { isDeepStrictEqual } from 'node:util';

import { SAMPLES, convert, examine, put, remove, sample as makeSample } from '../src/job.js';

const [moduleJs, samplePath, nativeBuild] = process.argv.slice(2).map((arg) => resolve(arg));
const createD88Module = createRequire(import.meta.url)(moduleJs);
const module = await createD88Module();
const { FS } = module;
const sample = readFileSync(samplePath);

// Containers: the sample; cut off at 1,000,000 bytes with a CRC error in a
// sector of PROG; a text file; an empty file.
function damaged() {
  const bytes = Buffer.from(sample.subarray(0, 1000000));
  const track3 = bytes.readUInt32LE(0x20 + 4 * 3);
  bytes[track3 + 4 * 272 + 8] = 0xb0;
  return bytes;
}
const cases = [
  ['sample.d88', sample],
  ['damaged.d88', damaged()],
  ['notes.txt', Buffer.from('hello world\n'.repeat(200))],
  ['empty.d88', Buffer.alloc(0)],
];

// The page's own job, as the worker runs it.
function webRun(name, bytes) {
  const job = examine(module, name, new Uint8Array(bytes));
  const files = {};
  for (const file of job.files) files[file.name] = Buffer.from(file.bytes);
  return {
    cutStatus: job.cutStatus, infoStatus: job.infoStatus, files,
    out: Buffer.from(job.cutOut), err: Buffer.from(job.cutErr), info: JSON.parse(job.info),
  };
}

function nativeRun(name, bytes) {
  const dir = mkdtempSync(join(tmpdir(), 'd88web-test-'));
  const image = join(dir, name);
  writeFileSync(image, bytes);
  const out = join(dir, 'out');
  spawnSync('mkdir', [out]);
  const cut = spawnSync(join(nativeBuild, 'd88cut/d88cut'), [image], { cwd: out });
  const info = spawnSync(join(nativeBuild, 'd88info/d88info'), ['--json', image]);
  const files = {};
  for (const file of readdirSync(out)) files[file] = readFileSync(join(out, file));
  rmSync(dir, { recursive: true });
  return {
    cutStatus: cut.status, infoStatus: info.status, files,
    out: cut.stdout, err: cut.stderr, info: JSON.parse(info.stdout.toString('utf8')),
  };
}

// The paths differ; all else must not.
function withoutPaths(info) {
  for (const file of info.files) {
    delete file.path;
    delete file.path_hex;
  }
  return info;
}

// The image under names that are the job's own files and folders, or no
// plain name at all: each is cut as the sample is.
const names = ['info.json', 'info.err', 'cut.out', 'cut.err', 'out', 'image', '.', '..', '',
               'a/b.d88'];

let passed = 0;
let failed = 0;
for (const [name, bytes] of [...cases, ...names.map((n) => [n, sample])]) {
  const web = webRun(name, bytes);
  const native = nativeRun(names.includes(name) ? 'sample.d88' : name, bytes);
  const checks = [
    ['exit status of d88cut', web.cutStatus === native.cutStatus],
    ['lines of d88cut', web.out.equals(native.out)],
    ['messages of d88cut', web.err.equals(native.err)],
    ['files cut', isDeepStrictEqual(Object.keys(web.files).sort(), Object.keys(native.files).sort()) &&
      Object.keys(web.files).every((file) => web.files[file].equals(native.files[file]))],
    ['exit status of d88info', web.infoStatus === native.infoStatus],
    ['JSON of d88info', isDeepStrictEqual(withoutPaths(web.info), withoutPaths(native.info))],
  ];
  for (const [what, ok] of checks) {
    if (ok) {
      passed++;
    } else {
      failed++;
      console.log(`FAILED ${name}: ${what}`);
    }
  }
  console.log(`${name}: ${Object.keys(web.files).length} files, d88cut status ${web.cutStatus}`);
}
// The page's zip as the tools people open it with read it: Python's zipfile
// (names, modes, the system it was made on, the UTF-8 flag, the dates),
// Info-ZIP's unzip and bsdtar (the names and modes they give the files and
// folders they make). A folder named in Japanese, dated from the file.
{
  const modified = Date.UTC(2024, 4, 6, 7, 8, 10);
  const job = examine(module, 'ディスク.d88', new Uint8Array(sample), modified);
  const work = mkdtempSync(join(tmpdir(), 'd88zip-'));
  const zipPath = join(work, 'page.zip');
  writeFileSync(zipPath, job.zip);
  const check = (what, ok, detail = '') => {
    if (ok) {
      passed++;
    } else {
      failed++;
      console.log(`FAILED zip: ${what} ${detail}`);
    }
  };
  const python = spawnSync('python3', ['-c', `
import json, struct, sys, zipfile
entries = []
for info in zipfile.ZipFile(sys.argv[1]).infolist():
    stamp = None
    extra = info.extra
    while len(extra) >= 4:
        kind, size = struct.unpack('<HH', extra[:4])
        if kind == 0x5455 and size >= 5:
            stamp = struct.unpack('<I', extra[5:9])[0]
        extra = extra[4 + size:]
    entries.append([info.filename, info.external_attr >> 16, info.create_system,
                    bool(info.flag_bits & 0x800), stamp])
print(json.dumps(entries))`, zipPath], { encoding: 'utf-8' });
  if (python.status !== 0) {
    check('Python reads it', false, python.stderr);
  } else {
    const entries = JSON.parse(python.stdout);
    const folders = entries.filter(([name]) => name.endsWith('/'));
    const files = entries.filter(([name]) => !name.endsWith('/'));
    check('a folder named after the container, and every file in it',
          isDeepStrictEqual(folders.map(([name]) => name), ['ディスク/']) && files.length === 26 &&
          files.every(([name]) => name.startsWith('ディスク/')), JSON.stringify(entries.slice(0, 2)));
    check('made on Unix, folders 0755 and files 0644',
          entries.every(([name, mode, system]) => system === 3 &&
            mode === (name.endsWith('/') ? 0o40755 : 0o100644)));
    check('UTF-8 names flagged as such', entries.every(([, , , utf8]) => utf8));
    check('dated with the file, also in the extended-timestamp field',
          entries.every(([, , , , stamp]) => stamp === modified / 1000));
  }
  for (const [tool, args] of [['unzip', ['-q', zipPath, '-d']], ['bsdtar', ['-xf', zipPath, '-C']]]) {
    const into = join(work, tool);
    mkdirSync(into);
    const ran = spawnSync(tool, [...args, into], { encoding: 'utf-8' });
    if (ran.error?.code === 'ENOENT') {
      console.log(`skipped: ${tool} is not installed`);
      continue;
    }
    const folder = join(into, 'ディスク');
    const modeOf = (path) => statSync(path).mode & 0o777;
    check(`${tool} makes the folder with its name, and one that opens`,
          ran.status === 0 && existsSync(folder) && modeOf(folder) === 0o755,
          ran.stderr);
    check(`${tool} gives every file its name and 0644`,
          existsSync(folder) && readdirSync(folder).length === 26 &&
          readdirSync(folder).every((name) => modeOf(join(folder, name)) === 0o644));
  }
  rmSync(work, { recursive: true, force: true });
}

// A disk BASIC (FAT8) disk: the page takes out the files that the native
// d88fs takes out, under the same names, and puts an edited one back into
// the container that the native d88fs makes of it.
{
  const check = (what, ok, detail = '') => {
    if (ok) {
      passed++;
    } else {
      failed++;
      console.log(`FAILED FAT8: ${what} ${detail}`);
    }
  };
  const fat8 = Buffer.from(makeSample(module, SAMPLES.fat8));
  const work = mkdtempSync(join(tmpdir(), 'd88fs-'));
  const image = join(work, 'fat8.d88');
  writeFileSync(image, fat8);
  const out = join(work, 'out');
  mkdirSync(out);
  const d88fs = join(nativeBuild, 'd88fs/d88fs');
  const got = spawnSync(d88fs, ['get', '-C', out, image]);
  check('the native d88fs takes the files out', got.status === 0, got.stderr);
  const job = examine(module, 'fat8.d88', new Uint8Array(fat8), Date.UTC(2026, 0, 1));
  const group = job.groups.find((g) => g.system === 'fat8');
  const native = readdirSync(out).sort();
  check('the same names', group && isDeepStrictEqual(group.files.map((f) => f.name).sort(), native),
        JSON.stringify(group?.files.map((f) => f.name)));
  check('the same bytes', group && group.files.every((f) => Buffer.from(f.bytes)
    .equals(readFileSync(join(out, f.name)))));
  check('a zip of them', job.zip !== null);
  check('its listing', job.fsList?.images?.[0]?.layout === 'PC-8801 2D');
  // The page's table is made of this: the document `d88fs ls -a --json`
  // writes, deleted entries and all.
  const listed = spawnSync(d88fs, ['ls', '-a', '--json', image]);
  const nativeList = JSON.parse(listed.stdout.toString('utf8'));
  check('the listing is the native ls -a --json', isDeepStrictEqual(job.fsList, nativeList),
        JSON.stringify(job.fsList)?.slice(0, 200));
  check('the listing is of version 2 and holds the deleted entry', job.fsList?.version === 2 &&
    job.fsList.images[0].files.some((f) => f.deleted));

  const edited = Buffer.from(readFileSync(join(out, 'HELLO.BAS')));
  edited.write('10 PRINT "EDITED"', 0);
  writeFileSync(join(out, 'HELLO.BAS'), edited);
  const made = join(work, 'new.d88');
  const nativePut = spawnSync(d88fs, ['put', image, made, join(out, 'HELLO.BAS')]);
  check('the native d88fs puts it back', nativePut.status === 0, nativePut.stderr);
  const original = { name: 'fat8.d88', bytes: new Uint8Array(fat8) };
  const plan = put(module, original, [{ name: 'HELLO.BAS', bytes: new Uint8Array(edited) }], true);
  check('the page would put it', plan.status === 0 && plan.fs && /^replaced HELLO\.BAS /.test(plan.out),
        plan.out + plan.err);
  const done = put(module, original, [{ name: 'HELLO.BAS', bytes: new Uint8Array(edited) }], false);
  check('the page makes the same container', done.made !== null &&
    Buffer.from(done.made).equals(readFileSync(made)));
  const unchanged = put(module, original,
                        [{ name: 'GAME.BIN', bytes: new Uint8Array(readFileSync(join(out, 'GAME.BIN'))) }],
                        true);
  check('an unchanged file is nothing to put', unchanged.status === 1 &&
    /nothing to put: every file reads as fat8\.d88 holds it/.test(unchanged.err), unchanged.err);

  // A directory sector that the image flags: a put that would rewrite it is
  // refused, as the command refuses it, until the visitor says to rewrite
  // it; then the page makes what the native --rewrite-flagged makes.
  const flaggedBytes = new Uint8Array(fat8);
  const metaTrack = 37;  // C 18 H 1 of a PC-8801 2D disk; its first record is R 1
  const firstRecord = new DataView(flaggedBytes.buffer).getUint32(0x20 + 4 * metaTrack, true);
  flaggedBytes[firstRecord + 8] = 0xB0;  // the status byte: a data CRC error
  const flaggedPath = join(work, 'flagged.d88');
  writeFileSync(flaggedPath, flaggedBytes);
  writeFileSync(join(work, 'NEW.BAS'), 'new');
  const flaggedOriginal = { name: 'flagged.d88', bytes: flaggedBytes };
  const added = [{ name: 'NEW.BAS', bytes: new TextEncoder().encode('new') }];
  const refusedFlagged = put(module, flaggedOriginal, added, true);
  check('a put that would rewrite a flagged sector is refused', refusedFlagged.status === 1 &&
    refusedFlagged.flagged && refusedFlagged.made === null, refusedFlagged.err);
  const nativeRewritten = join(work, 'rewritten.d88');
  const nativeRewrite = spawnSync(d88fs, ['put', '--rewrite-flagged', flaggedPath, nativeRewritten,
    join(work, 'NEW.BAS')]);
  const rewritten = put(module, flaggedOriginal, added, false, null, true);
  check('asked, the page rewrites it as the native --rewrite-flagged does',
    nativeRewrite.status === 0 && rewritten.status === 0 && !rewritten.flagged &&
    rewritten.made !== null && Buffer.from(rewritten.made).equals(readFileSync(nativeRewritten)) &&
    /^rewrote directory sector /m.test(rewritten.out), rewritten.err + nativeRewrite.stderr);

  // rm: the page's new container is the native d88fs rm's, for an ASCII name
  // and a katakana one, into the image asked for where there are two FAT8
  // images; a read-only file is refused as the command refuses it.
  const nativeRm = (from, name, extra = []) => {
    const into = join(work, 'removed.d88');
    rmSync(into, { force: true });
    const ran = spawnSync(d88fs, ['rm', ...extra, from, into, name]);
    return ran.status === 0 ? readFileSync(into) : null;
  };
  for (const name of ['HELLO.BAS', '\uff83\uff7d\uff84.DAT']) {
    const removed = remove(module, original, name);
    const wanted = nativeRm(image, name);
    check(`rm ${name} makes the native rm's container`, removed.status === 0 && wanted !== null &&
      removed.made !== null && Buffer.from(removed.made).equals(wanted), removed.err);
    check(`rm ${name} says what it removed`, removed.out.startsWith(`removed ${name} (clusters `) &&
      removed.out.includes('wrote the new file') && !removed.out.includes('/job/'), removed.out);
  }
  const readOnly = remove(module, original, 'README');
  check('rm of a read-only file is refused, and makes nothing', readOnly.status === 1 &&
    readOnly.made === null && readOnly.err.includes('read-only') && !readOnly.err.includes('/job/'),
        readOnly.err);
  const twoPath = join(work, 'two-fat8.d88');
  writeFileSync(twoPath, Buffer.concat([fat8, fat8]));
  const two = { name: 'two-fat8.d88', bytes: new Uint8Array(readFileSync(twoPath)) };
  const second = remove(module, two, 'GAME.BIN', 1);
  const wantedSecond = nativeRm(twoPath, 'GAME.BIN', ['--image', '1']);
  check('rm into image 1 of two makes the native rm --image 1\'s container', second.status === 0 &&
    wantedSecond !== null && Buffer.from(second.made).equals(wantedSecond), second.err);
  check('rm with two FAT8 images and no image refuses', remove(module, two, 'GAME.BIN').status === 1);
  rmSync(work, { recursive: true, force: true });
}

// The other file systems, on disks made by the module's builders, in D88 and
// as dumps that the table's writers make: the page lists what the native
// `d88fs ls -a --json` lists and takes out the files, a folder's as
// DIR/NAME, that the native get takes out; into a D88 file it puts an
// edited file back as the native put does, a folder's file by its name
// alone (as the native --as DIR/NAME); into a dump, d88fs's own refusal is
// what the page says.
{
  const check = (what, ok, detail = '') => {
    if (ok) {
      passed++;
    } else {
      failed++;
      console.log(`FAILED file systems: ${what} ${detail}`);
    }
  };
  const d88fs = join(nativeBuild, 'd88fs/d88fs');
  const work = mkdtempSync(join(tmpdir(), 'd88fs-others-'));
  // The files below `folder`, each by its path under it.
  const below = (folder, under = '') => readdirSync(folder).sort().flatMap((name) =>
    (statSync(join(folder, name)).isDirectory() ? below(join(folder, name), `${under}${name}/`)
      : [[`${under}${name}`, readFileSync(join(folder, name))]]));
  const disks = [
    // what, the sample, the table's format, the file's name, the file edited
    ['MS-DOS (FAT12)', SAMPLES.fat12, '', 'dos.d88', 'GAMES/PLAY.COM'],
    ['Hu-BASIC', SAMPLES.hu, '', 'x1.d88', 'HELLO.BAS'],
    ['F-BASIC', SAMPLES.fbasic, '', 'fm7.d77', 'HELLO'],
    ['MS-DOS (FAT12) as a raw dump', SAMPLES.fat12, 'raw', 'dos.hdm', 'README.TXT'],
    ['MS-DOS (FAT12) as FDI', SAMPLES.fat12, 'FDI', 'dos.fdi', 'README.TXT'],
    ['Hu-BASIC as IMD', SAMPLES.hu, 'IMD', 'x1.imd', 'GAME.BIN'],
    ['Hu-BASIC as DCP', SAMPLES.hu, 'DCP', 'x1.dcp', 'GAME.BIN'],
    ['F-BASIC as NFD', SAMPLES.fbasic, 'NFD', 'fm7.nfd', 'GAME'],
  ];
  for (const [what, kind, format, name, edited] of disks) {
    const bytes = makeSample(module, kind, format);
    if (bytes === null) {
      check(`${what}: the module makes it`, false);
      continue;
    }
    const image = join(work, name);
    writeFileSync(image, bytes);
    const out = join(work, `${name}-out`);
    mkdirSync(out);
    const got = spawnSync(d88fs, ['get', '-C', out, image]);
    const native = below(out);
    const job = examine(module, name, new Uint8Array(bytes), Date.UTC(2026, 0, 1));
    const group = job.groups.find((g) => g.system);
    const files = group ? group.files.map((file) => [file.name, Buffer.from(file.bytes)]) : [];
    check(`${what}: the native d88fs takes its files out`, got.status === 0 && native.length > 0,
          got.stderr);
    check(`${what}: the page takes out the same files, folders as DIR/NAME`,
          isDeepStrictEqual(files.map(([n]) => n).sort(), native.map(([n]) => n).sort()) &&
            files.every(([n, b]) => native.some(([m, c]) => m === n && c.equals(b))),
          JSON.stringify(files.map(([n]) => n)));
    const listed = JSON.parse(spawnSync(d88fs, ['ls', '-a', '--json', image]).stdout.toString('utf8'));
    check(`${what}: its listing is the native ls -a --json`, isDeepStrictEqual(job.fsList, listed),
          JSON.stringify(job.fsList)?.slice(0, 200));

    const changed = Buffer.from(readFileSync(join(out, edited)));
    changed.write('EDITED', 0);
    const base = edited.split('/').pop();
    const original = { name, bytes: new Uint8Array(bytes) };
    const done = put(module, original, [{ name: base, bytes: new Uint8Array(changed) }], false);
    const changedPath = join(work, base);
    writeFileSync(changedPath, changed);
    // A new file of no extension is of the image's format, as the page's is.
    const made = join(work, `${name}-new`);
    const asGiven = edited.includes('/') ? ['--as', edited] : [];
    const nativePut = spawnSync(d88fs, ['put', ...asGiven, image, made, changedPath]);
    check(`${what}: the page puts ${edited} back as the native d88fs put does`,
          nativePut.status === 0 && done.status === 0 && done.made !== null &&
            Buffer.from(done.made).equals(readFileSync(made)),
          done.out + done.err + nativePut.stderr);
    rmSync(changedPath);
  }

  // A disk that FAT8 and FAT12 both read: d88fs reads it as neither, and
  // says so, until --fs chooses; then the page's files, listing and rm are
  // the native --fs fat12's.
  const both = makeSample(module, SAMPLES.fat8AndFat12);
  const bothPath = join(work, 'both.d88');
  writeFileSync(bothPath, both);
  const unchosen = examine(module, 'both.d88', new Uint8Array(both), Date.UTC(2026, 0, 1));
  check('two file systems: d88fs\'s words, and no listing', unchosen.fsList === null &&
    unchosen.fsErr.includes('both.d88 image 0 reads as fat8 and fat12 alike: choose one with --fs NAME'),
        unchosen.fsErr);
  const chosen = examine(module, 'both.d88', new Uint8Array(both), Date.UTC(2026, 0, 1), 'fat12');
  const bothOut = join(work, 'both-out');
  mkdirSync(bothOut);
  spawnSync(d88fs, ['get', '--fs', 'fat12', '-C', bothOut, bothPath]);
  const chosenFiles = chosen.groups.find((g) => g.system === 'fat12')?.files ?? [];
  check('--fs fat12: the files the native get --fs fat12 takes out',
        isDeepStrictEqual(chosenFiles.map((f) => [f.name, Buffer.from(f.bytes)]), below(bothOut)),
        JSON.stringify(chosenFiles.map((f) => f.name)));
  const bothListed = JSON.parse(spawnSync(d88fs, ['ls', '--fs', 'fat12', '-a', '--json', bothPath])
    .stdout.toString('utf8'));
  check('--fs fat12: the listing is the native one', isDeepStrictEqual(chosen.fsList, bothListed));
  const removed = remove(module, { name: 'both.d88', bytes: new Uint8Array(both), system: 'fat12' },
                         'README.TXT');
  const bothRm = join(work, 'both-rm.d88');
  spawnSync(d88fs, ['rm', '--fs', 'fat12', bothPath, bothRm, 'README.TXT']);
  check('--fs fat12: rm makes the native rm --fs fat12\'s container', removed.status === 0 &&
    Buffer.from(removed.made).equals(readFileSync(bothRm)), removed.err);
  rmSync(work, { recursive: true, force: true });
}

// d88conv: the page's file of each format of the table is the native
// command's, under the name the page gives it; a refusal is in d88conv's
// words, and --lossy then writes what the native --lossy writes.
{
  const check = (what, ok, detail = '') => {
    if (ok) {
      passed++;
    } else {
      failed++;
      console.log(`FAILED d88conv: ${what} ${detail}`);
    }
  };
  const d88conv = join(nativeBuild, 'd88conv/d88conv');
  const work = mkdtempSync(join(tmpdir(), 'd88conv-'));
  const nativeConvert = (input, bytes, output, to, lossy = false) => {
    writeFileSync(join(work, input), bytes);
    rmSync(join(work, output), { force: true });
    const ran = spawnSync(d88conv, ['--to', to, ...(lossy ? ['--lossy'] : []), '--', input, output],
                          { cwd: work });
    return { status: ran.status, err: ran.stderr.toString('utf8'),
             made: ran.status === 0 ? readFileSync(join(work, output)) : null };
  };
  const hu = makeSample(module, SAMPLES.hu);
  const wanted = { D88: 'x1.d88', raw: 'x1.2d', FDI: 'x1.fdi', DCP: 'x1.dcp', NFD: 'x1.nfd',
                   'NFD-r1': 'x1.nfd', IMD: 'x1.imd' };
  for (const [to, name] of Object.entries(wanted)) {
    const page = convert(module, { name: 'x1.d77', bytes: new Uint8Array(hu) }, to);
    const native = nativeConvert('x1.d77', hu, name, to);
    check(`${to}: the page's ${name} is the native d88conv's`, page.status === 0 &&
      page.name === name && native.made !== null && Buffer.from(page.made).equals(native.made) &&
      page.err === native.err, `${page.name} ${page.err} against ${native.err}`);
  }
  // A sector of the disk BASIC disk with a CRC error: a raw dump cannot
  // hold it.
  const fat8 = new Uint8Array(makeSample(module, SAMPLES.fat8));
  const track = new DataView(fat8.buffer).getUint32(0x20 + 4 * 2, true);
  fat8[track + 8] = 0xB0;
  const refused = convert(module, { name: 'bad.d88', bytes: fat8 }, 'raw');
  const nativeRefused = nativeConvert('bad.d88', fat8, 'bad.2d', 'raw');
  check('a refusal is d88conv\'s, word for word, and writes nothing', refused.status === 1 &&
    refused.loss && refused.made === null && nativeRefused.status === 1 &&
    refused.err === nativeRefused.err && refused.err.includes('FDC status 0xB0'),
        `${refused.err} against ${nativeRefused.err}`);
  const lossy = convert(module, { name: 'bad.d88', bytes: fat8 }, 'raw', true);
  const nativeLossy = nativeConvert('bad.d88', fat8, 'bad.2d', 'raw', true);
  check('with --lossy, the file and the lines are the native --lossy\'s', lossy.status === 0 &&
    nativeLossy.made !== null && Buffer.from(lossy.made).equals(nativeLossy.made) &&
    lossy.err === nativeLossy.err && /^d88conv: lost: /m.test(lossy.err), lossy.err);
  const two = convert(module, { name: 'sample.d88', bytes: new Uint8Array(sample) }, 'IMD');
  check('a container of two disks into a format of one is refused, not for a loss',
        two.status === 1 && !two.loss && two.err.includes('holds 2 images and IMD one'), two.err);
  // One image of them, as the visitor chooses it: the native --image's file.
  const second = convert(module, { name: 'sample.d88', bytes: new Uint8Array(sample) }, 'IMD', false, 1);
  writeFileSync(join(work, 'sample.d88'), sample);
  const nativeSecond = spawnSync(d88conv, ['--image', '1', 'sample.d88', 'sample-1.imd'], { cwd: work });
  check('image 1 alone is the native --image 1\'s', second.status === 0 &&
    second.name === 'sample-1.imd' && nativeSecond.status === 0 &&
    Buffer.from(second.made).equals(readFileSync(join(work, 'sample-1.imd'))) &&
    second.err === nativeSecond.stderr.toString('utf8'), second.err);
  rmSync(work, { recursive: true, force: true });
}

console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 && passed > 0 ? 0 : 1);
