// Times the page's cut of a 64-image container (32 copies of the sample) in
// memory under node against the native d88cut cutting the same container
// into a folder, in alternation, so that a shared machine's noise falls on
// both, and prints the medians and the median of the per-pair ratios.
//
//   node bench/page_cut.mjs MODULE_NODE_JS NATIVE_BUILD [PAIRS]
//
// MODULE_NODE_JS is the web build's d88web_node.js; NATIVE_BUILD a native
// build with d88cut/d88cut and sample.d88 in it.
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

const [moduleJs, nativeBuild] = process.argv.slice(2, 4).map((arg) => resolve(arg));
const pairs = Number(process.argv[4] ?? 20);
const createD88Module = createRequire(import.meta.url)(moduleJs);
const module = await createD88Module();
const { FS } = module;

const sample = readFileSync(join(nativeBuild, 'sample.d88'));
const container = Buffer.concat(Array.from({ length: 32 }, () => sample));
const work = mkdtempSync(join(tmpdir(), 'd88-page-bench-'));
const image = join(work, '64.d88');
writeFileSync(image, container);
FS.writeFile('/64.d88', container);

// One cut in the page's memory file system, as the page's job makes it: a
// fresh folder, the cut, and every file read out of it.
let run = 0;
function pageCut() {
  const folder = `/cut${run++}`;
  FS.mkdir(folder);
  const start = process.hrtime.bigint();
  const status = module.ccall('RunCut', 'number', ['string', 'string', 'string', 'string'],
    ['/64.d88', folder, '/out', '/err']);
  let bytes = 0;
  for (const name of FS.readdir(folder)) {
    if (name !== '.' && name !== '..') bytes += FS.readFile(`${folder}/${name}`).length;
  }
  const time = Number(process.hrtime.bigint() - start) / 1000;
  if (status !== 0 || bytes === 0) throw new Error(`the page's cut gave status ${status}`);
  for (const name of FS.readdir(folder)) {
    if (name !== '.' && name !== '..') FS.unlink(`${folder}/${name}`);
  }
  FS.rmdir(folder);
  return time;
}

// One native cut, as a process, into a fresh folder.
function nativeCut() {
  const folder = mkdtempSync(join(work, 'cut-'));
  const start = process.hrtime.bigint();
  const done = spawnSync(join(nativeBuild, 'd88cut/d88cut'), [image], { cwd: folder });
  const time = Number(process.hrtime.bigint() - start) / 1000;
  if (done.status !== 0) throw new Error(`the native cut gave status ${done.status}`);
  rmSync(folder, { recursive: true });
  return time;
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const n = sorted.length;
  return n % 2 ? sorted[(n - 1) / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
};

pageCut();  // the first call compiles and warms the module
const page = [], native = [], ratios = [];
for (let i = 0; i < pairs; ++i) {
  const first = i % 2 === 0;
  const a = first ? pageCut() : 0;
  const b = nativeCut();
  const pageTime = first ? a : pageCut();
  page.push(pageTime);
  native.push(b);
  ratios.push(pageTime / b);
}
rmSync(work, { recursive: true });
console.log(`runs: ${pairs} pairs, 64 images`);
console.log(`median page cut in node: ${median(page).toFixed(0)} us`);
console.log(`median native d88cut:    ${median(native).toFixed(0)} us`);
console.log(`median of page/native per pair: ${median(ratios).toFixed(3)}`);
