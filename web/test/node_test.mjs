// Runs the WebAssembly d88cut and d88info, as the page does, under node on the
// sample and on damaged copies of it, and holds every byte they write (lines,
// messages, files, exit status, the JSON) against the native commands'.
//
//   node node_test.mjs MODULE_NODE_JS SAMPLE NATIVE_BUILD
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { isDeepStrictEqual } from 'node:util';

import { examine } from '../src/job.js';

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
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 && passed > 0 ? 0 : 1);
