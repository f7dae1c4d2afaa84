// Runs d88info and d88cut, built to WebAssembly, on one D88 file at a time,
// in an in-memory file system of their own, and zips what d88cut wrote.
import createD88Module from 'd88web';
import { zipSync } from 'fflate';

const modulePromise = createD88Module();

// Removes `path` and everything below it.
function removeTree(FS, path) {
  if (!FS.analyzePath(path).exists) return;
  if (FS.isDir(FS.stat(path).mode)) {
    for (const name of FS.readdir(path)) {
      if (name !== '.' && name !== '..') removeTree(FS, `${path}/${name}`);
    }
    FS.rmdir(path);
  } else {
    FS.unlink(path);
  }
}

function readIfThere(FS, path) {
  return FS.analyzePath(path).exists ? FS.readFile(path) : new Uint8Array(0);
}

async function examine(name, bytes) {
  const module = await modulePromise;
  const { FS } = module;
  // Every run starts in an empty folder: the image beside it, never in it.
  removeTree(FS, '/job');
  FS.mkdir('/job');
  FS.mkdir('/job/out');
  const image = `/job/${name.replace(/\//g, '_') || 'image.d88'}`;
  FS.writeFile(image, bytes);

  const infoStatus = module.ccall('RunInfo', 'number', ['string', 'string', 'string'],
                                  [image, '/job/info.json', '/job/info.err']);
  const cutStatus = module.ccall('RunCut', 'number', ['string', 'string', 'string', 'string'],
                                 [image, '/job/out', '/job/cut.out', '/job/cut.err']);
  const files = FS.readdir('/job/out')
    .filter((file) => file !== '.' && file !== '..')
    .map((file) => ({ name: file, bytes: FS.readFile(`/job/out/${file}`) }));
  // d88cut writes its files in table order; the zip keeps that order.
  const entries = {};
  for (const file of files) entries[file.name] = file.bytes;
  const result = {
    name,
    infoStatus,
    info: new TextDecoder('utf-8').decode(readIfThere(FS, '/job/info.json')),
    infoErrors: new TextDecoder('utf-8').decode(readIfThere(FS, '/job/info.err')),
    cutStatus,
    cutOut: readIfThere(FS, '/job/cut.out'),
    cutErr: readIfThere(FS, '/job/cut.err'),
    files,
    zip: files.length > 0 ? zipSync(entries, { level: 6, mtime: new Date(1980, 0, 1) }) : null,
  };
  removeTree(FS, '/job');
  return result;
}

self.onmessage = async (event) => {
  const { id, name, bytes } = event.data;
  try {
    const result = await examine(name, new Uint8Array(bytes));
    self.postMessage({ id, result });
  } catch (error) {
    self.postMessage({ id, error: String(error && error.message ? error.message : error) });
  }
};
