// Bundles the page into one self-contained HTML file: the page's script, its
// worker (started from a Blob, since browsers start no worker from file://),
// the WebAssembly module inside the worker, the styles and the licences.
//
//   node build.mjs MODULE_JS OUTPUT_DIR LICENSE VERSION
import { build } from 'esbuild';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const [moduleJs, outDir, licenseFile, version] = process.argv.slice(2);
const here = dirname(fileURLToPath(import.meta.url));

async function bundle(entry, options = {}) {
  const result = await build({
    entryPoints: [join(here, 'src', entry)],
    bundle: true,
    write: false,
    format: 'iife',
    platform: 'browser',
    target: 'es2020',
    minify: true,
    legalComments: 'none',
    logLevel: 'warning',
    ...options,
  });
  return result.outputFiles[0].text;
}

const workerSource = await bundle('worker.js', { alias: { d88web: moduleJs } });
const mainSource = await bundle('main.js', { define: { WORKER_SOURCE: JSON.stringify(workerSource) } });

const escapeHtml = (text) =>
  text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
const licences = [
  ['d88cut', readFileSync(licenseFile, 'utf8')],
  ['fflate (the zip writer)', readFileSync(join(here, 'node_modules/fflate/LICENSE'), 'utf8')],
]
  .map(([name, text]) => `<h3>${escapeHtml(name)}</h3><pre>${escapeHtml(text)}</pre>`)
  .join('\n');

// An inline script ends at the first "</script"; the bundles must not hold one.
const inlineScript = (source) => source.replace(/<\/(script)/gi, '<\\/$1');
const html = readFileSync(join(here, 'src/index.html'), 'utf8')
  .replace('<!-- STYLE -->', () => `<style>\n${readFileSync(join(here, 'src/style.css'), 'utf8')}</style>`)
  .replace('<!-- VERSION -->', () => escapeHtml(version))
  .replace('<!-- LICENCES -->', () => licences)
  .replace('<!-- SCRIPT -->', () => `<script>${inlineScript(mainSource)}</script>`);

mkdirSync(outDir, { recursive: true });
writeFileSync(join(outDir, 'index.html'), html);
mkdirSync(join(outDir, 'licenses'), { recursive: true });
writeFileSync(join(outDir, 'licenses', 'd88cut.txt'), readFileSync(licenseFile));
writeFileSync(join(outDir, 'licenses', 'fflate.txt'),
              readFileSync(join(here, 'node_modules/fflate/LICENSE')));
console.log(`${join(outDir, 'index.html')}: ${html.length} bytes`);
