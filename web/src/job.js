// One job of the page: d88info and d88cut, built to WebAssembly, run on one
// D88 file in the module's in-memory file system, and a zip of what d88cut
// wrote. The worker runs it in the page; the node test runs it as it is.
import { zipSync } from 'fflate';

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

export function examine(module, name, bytes) {
  const { FS } = module;
  // Every run starts afresh, the image in a folder of its own, apart from
  // the capture files and the folder the files are cut into, so that no
  // name of the user's file can reach them.
  removeTree(FS, '/job');
  FS.mkdir('/job');
  FS.mkdir('/job/image');
  FS.mkdir('/job/out');
  const safe = name.replace(/\//g, '_');
  const image = `/job/image/${safe === '' || safe === '.' || safe === '..' ? 'image.d88' : safe}`;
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

