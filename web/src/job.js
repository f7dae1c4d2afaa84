// One job of the page: d88info and d88cut, built to WebAssembly, run on one
// disk image in the module's in-memory file system, and a zip of what d88cut
// and d88fs wrote; d88put, d88fs and d88conv make new files of it. The
// worker runs it in the page; the node test runs it as it is.
import { Unzip, UnzipInflate, zipSync } from 'fflate';

import { CONVERSIONS, DISK_EXTENSION, systemOf } from './tables.js';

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

// The files of `folder`, in the order d88cut wrote them (its table's).
function filesIn(FS, folder) {
  return FS.readdir(folder)
    .filter((file) => file !== '.' && file !== '..')
    .map((file) => ({ name: file, bytes: FS.readFile(`${folder}/${file}`) }));
}

// The files below `folder`, each by its path under it: d88fs puts each
// image's files into image-N/ where several images have a file system, and
// a folder's files into DIR/.
function filesBelow(FS, folder, under = '') {
  const found = [];
  for (const name of FS.readdir(folder).sort()) {
    if (name === '.' || name === '..') continue;
    const path = `${folder}/${name}`;
    if (FS.isDir(FS.stat(path).mode)) found.push(...filesBelow(FS, path, `${under}${name}/`));
    else found.push({ name: `${under}${name}`, bytes: FS.readFile(path) });
  }
  return found;
}

// The images of the container that have a file system d88fs reads, as
// d88info names them.
function fsImages(info) {
  const file = info?.files?.[0];
  if (!file || file.error !== null) return [];
  return file.images.filter((image) => systemOf(image) !== null);
}

// The largest disk of those file systems, 80 x 2 x 18 sectors of 512 bytes
// (1.44 MB): no file of one is larger.
const DISK_MOST = 80 * 2 * 18 * 512;

// A folder name from a file name: without its disk image's extension, and
// safe for any system's zip tool: no slash or backslash, no control, no
// leading dot.
export function folderName(name) {
  const stem = name.replace(DISK_EXTENSION, '').replace(/[\u0000-\u001f\u007f/\\:]/g, '_')
    .replace(/^\.+/, '');
  return stem === '' ? 'd88cut' : stem;
}

// Where the image is kept: a folder of its own, apart from the capture files
// and the folders the files are cut into, so that no name of the user's file
// can reach them.
function writeImage(FS, name, bytes) {
  FS.mkdir('/job/image');
  const safe = name.replace(/\//g, '_');
  const image = `/job/image/${safe === '' || safe === '.' || safe === '..' ? 'image.d88' : safe}`;
  FS.writeFile(image, bytes);
  return image;
}

// The images whose files are offered apart: those of a container that
// holds one kind of known disk more than once, cut each with --image.
function imagesApart(info) {
  const file = info?.files?.[0];
  if (!file || file.error !== null) return [];
  const known = file.images.filter((image) => image.disk === 'system' || image.disk === 'excite');
  const kinds = new Set(known.map((image) => image.disk));
  return kinds.size === known.length ? [] : known.map((image) => image.index);
}

// The zip's entries, as Info-ZIP, bsdtar, Python, Explorer and Archive
// Utility all read them: made on Unix (so the modes are read), files 0644 and
// folders 0755 (a folder without its x bit can be made but not opened),
// UTF-8 names flagged as such (fflate sets the flag for any name beyond
// ASCII), dated with the container's last change in the DOS field and in
// the extended-timestamp field (UT, 0x5455: its Unix time), so that one file
// always gives the same zip.
function zipEntries(paths, modified) {
  const seconds = Math.max(0, Math.floor(modified.getTime() / 1000));
  const stamp = new Uint8Array([1, seconds & 255, (seconds >>> 8) & 255, (seconds >>> 16) & 255,
                                (seconds >>> 24) & 255]);
  const common = { os: 3, mtime: modified, extra: { 0x5455: stamp } };
  const entries = {};
  for (const [path, bytes] of Object.entries(paths)) {
    const parts = path.split('/');
    for (let i = 1; i < parts.length; ++i) {
      const folder = `${parts.slice(0, i).join('/')}/`;
      entries[folder] ??= [new Uint8Array(0), { ...common, attrs: ((0o40755 << 16) | 0x10) >>> 0 }];
    }
    entries[path] = [bytes, { ...common, attrs: (0o100644 << 16) >>> 0 }];
  }
  return entries;
}

// The DOS date field holds 1980 to 2107: a date outside it is held at its end.
function zipDate(modified) {
  const time = modified instanceof Date ? modified.getTime() : Number(modified);
  const low = new Date(1980, 0, 1, 12).getTime(), high = new Date(2099, 11, 31).getTime();
  return new Date(Number.isFinite(time) ? Math.min(Math.max(time, low), high) : low);
}

// `modified` is the container file's last change, which the zip's entries
// are dated with; `system` the file system d88fs reads it as (--fs), null
// for the one it finds.
export function examine(module, name, bytes, modified, system = null) {
  const { FS } = module;
  removeTree(FS, '/job');
  FS.mkdir('/job');
  FS.mkdir('/job/out');
  const image = writeImage(FS, name, bytes);

  const infoStatus = module.ccall('RunInfo', 'number', ['string', 'string', 'string'],
                                  [image, '/job/info.json', '/job/info.err']);
  const cutStatus = module.ccall('RunCut', 'number', ['string', 'string', 'string', 'string'],
                                 [image, '/job/out', '/job/cut.out', '/job/cut.err']);
  const info = new TextDecoder('utf-8').decode(readIfThere(FS, '/job/info.json'));
  const files = filesIn(FS, '/job/out');
  const folder = folderName(name);
  // Each group of files to take away: the whole cut, or each image's own.
  let groups = [{ image: null, files }];
  let parsed = null;
  try {
    parsed = JSON.parse(info);
  } catch {
    parsed = null;
  }
  // The files of the disks with a file system, by d88fs, as the command
  // takes them out: into image-N/ where there are several.
  let fsStatus = null;
  let fsList = null;
  let fsErr = new Uint8Array(0);
  const withSystem = fsImages(parsed);
  if (withSystem.length > 0) {
    FS.mkdir('/job/fs');
    fsStatus = module.ccall('RunFsGet', 'number', ['string', 'string', 'string', 'string', 'string'],
                            [image, system ?? '', '/job/fs', '/job/fs.out', '/job/fs.err']);
    fsErr = readIfThere(FS, '/job/fs.err');
    // With -a, as `d88fs ls -a` shows them: the deleted entries too.
    module.ccall('RunFsList', 'number', ['string', 'string', 'number', 'string', 'string'],
                 [image, system ?? '', 1, '/job/fs.json', '/job/fs-list.err']);
    try {
      fsList = JSON.parse(new TextDecoder('utf-8').decode(readIfThere(FS, '/job/fs.json')));
    } catch {
      fsList = null;
    }
  }
  const apart = imagesApart(parsed);
  if (apart.length > 0) {
    groups = apart.map((index) => {
      const out = `/job/out-${index}`;
      FS.mkdir(out);
      module.ccall('RunCutImage', 'number', ['string', 'number', 'string', 'string', 'string'],
                   [image, index, out, '/job/cut-image.out', '/job/cut-image.err']);
      return { image: index, files: filesIn(FS, out) };
    });
  }
  if (fsStatus !== null) {
    const below = filesBelow(FS, '/job/fs');
    const byImage = new Map();
    for (const file of below) {
      const match = /^image-(\d+)\/(.*)$/.exec(file.name);
      const at = match ? Number(match[1]) : null;
      if (!byImage.has(at)) byImage.set(at, []);
      byImage.get(at).push({ name: match ? match[2] : file.name, bytes: file.bytes });
    }
    for (const [at, found] of byImage) {
      const disk = withSystem.find((held) => held.index === at) ?? withSystem[0];
      groups.push({ image: at, files: found, system: system ?? systemOf(disk) });
    }
  }
  const paths = {};
  // Beside the known disks' files, the file systems' go into a folder of
  // their own ("fat8", "fat12"...).
  const fsApart = groups.some((group) => !group.system && group.files.length > 0);
  for (const group of groups) {
    let base = group.system && fsApart ? `${folder}/${group.system}` : folder;
    if (group.image !== null) base += `/image-${group.image}`;
    for (const file of group.files) paths[`${base}/${file.name}`] = file.bytes;
  }
  const result = {
    name,
    system,
    infoStatus,
    info,
    infoErrors: new TextDecoder('utf-8').decode(readIfThere(FS, '/job/info.err')),
    cutStatus,
    cutOut: readIfThere(FS, '/job/cut.out'),
    cutErr: readIfThere(FS, '/job/cut.err'),
    files,
    groups,
    fsStatus,
    fsList,
    fsErr: pageWords(new TextDecoder('utf-8').decode(fsErr), image, name),
    zip: Object.keys(paths).length > 0
      ? zipSync(zipEntries(paths, zipDate(modified)), { level: 6 }) : null,
  };
  removeTree(FS, '/job');
  return result;
}

// The kinds of synthetic disk the module makes, for MakeSample.
export const SAMPLES = { sample: 0, fat8: 1, fat12: 2, hu: 3, fbasic: 4, fat8AndFat12: 5 };

// A synthetic disk made by the module, nothing real: the sample container,
// or the disk of `kind` (SAMPLES), in the table's format `format` ("" for
// D88); null where that format cannot hold it.
export function sample(module, kind = SAMPLES.sample, format = '') {
  const status = module.ccall('MakeSample', 'number', ['string', 'number', 'string'],
                              ['/sample.d88', kind, format]);
  if (status !== 0) return null;
  const bytes = module.FS.readFile('/sample.d88');
  module.FS.unlink('/sample.d88');
  return bytes;
}

// The edited files in a zip, by their base name, each as large as
// `limitOf(name)` allows (undefined: not one of the original's files). An
// entry is no longer read once it passes its limit, and the zip is fed to
// the inflater in small pieces, so that no zip can take more memory than
// the original's files could.
// The folders `image-N/` that the page's own zips put each image's files in
// are noted in `images`, by the image's number.
export function unzipEdited(zip, limitOf, files, refused, images = new Set()) {
  const unzip = new Unzip();
  unzip.register(UnzipInflate);
  unzip.onfile = (entry) => {
    const name = entry.name.split('/').pop();
    if (name === '' || limitOf(name) === undefined) return;
    const folder = /(?:^|\/)image-(\d+)\/[^/]*$/.exec(entry.name);
    if (folder) images.add(Number(folder[1]));
    if (files.has(name)) {
      refused.push(`${name} stands in the zip more than once.`);
      files.delete(name);
      return;
    }
    const limit = limitOf(name);
    const chunks = [];
    let length = 0;
    let stopped = false;
    entry.ondata = (error, data, final) => {
      if (stopped) return;
      if (error) {
        stopped = true;
        refused.push(`${name} cannot be read from the zip.`);
        return;
      }
      length += data.length;
      if (length > limit) {
        stopped = true;
        entry.terminate();
        refused.push(`${name} is longer than its place on the disk (${limit} bytes).`);
        return;
      }
      chunks.push(data);
      if (final) {
        const bytes = new Uint8Array(length);
        let at = 0;
        for (const chunk of chunks) {
          bytes.set(chunk, at);
          at += chunk.length;
        }
        files.set(name, bytes);
      }
    };
    entry.start();
  };
  const piece = 1024;
  for (let at = 0; at < zip.length; at += piece) {
    unzip.push(zip.subarray(at, Math.min(at + piece, zip.length)), at + piece >= zip.length);
  }
}

// The commands' lines in the page's words: the user's file names for the
// page's own paths, which nobody outside the page knows.
function pageWords(text, imagePath, originalName) {
  return text.split(imagePath).join(originalName)
    .replace(/\/job\/made\//g, '')
    .replace(/\/job\/fs\//g, '')
    .replace(/every file in \/job\/one-\d+ reads as /g, 'every edited file reads as ')
    .replace(/\/job\/one-\d+\//g, '')
    .replace(/ is in \/job\/files: /g, ' is among the edited files: ')
    .replace(/every file in \/job\/files reads as /g, 'every edited file reads as ')
    .replace(/\/job\/files\//g, '')
    .replace(/\/job\/files/g, 'the edited files')
    .replace(/\/job\/new(?:-\d+)?\.d88/g, 'the new D88 file')
    .replace(/\/job\/new(?:-\d+)?/g, 'the new file');
}

// d88fs put of `files` (name to bytes) into `image`, as the command runs
// it: a name that is none of the disk's root but that of one file in a
// folder of it goes back there (--as DIR/NAME), in a run of its own; the
// rest go in one run. Each run puts into what the run before made, and one
// with nothing to put leaves it as it was. Every run's lines are in
// /job/put.out and /job/put.err; `made` is the new container's path.
function fsPut(module, image, system, files, into, rewriteFlagged) {
  const { FS } = module;
  const utf8 = (path) => new TextDecoder('utf-8').decode(readIfThere(FS, path));
  module.ccall('RunFsList', 'number', ['string', 'string', 'number', 'string', 'string'],
               [image, system, 0, '/job/ls.json', '/job/ls.err']);
  let listed = null;
  try {
    listed = JSON.parse(utf8('/job/ls.json'));
  } catch {
    listed = null;
  }
  const disk = listed?.images?.find((found) => into === null || found.index === into);
  const names = (disk?.files ?? []).filter((file) => !file.directory).map((file) => file.name);
  const runs = [{ folder: '/job/files', as: '', count: 0 }];
  for (const [name, bytes] of files) {
    const inFolders = names.filter((held) => held.endsWith(`/${name}`));
    if (names.includes(name) || inFolders.length !== 1) {
      FS.writeFile(`/job/files/${name}`, bytes);
      runs[0].count += 1;
    } else {
      const folder = `/job/one-${runs.length}`;
      FS.mkdir(folder);
      FS.writeFile(`${folder}/${name}`, bytes);
      runs.push({ folder, as: inFolders[0], count: 1 });
    }
  }
  let current = image;
  let out = '';
  let err = '';
  let nothing = '';
  let failed = null;
  for (const [k, run] of runs.entries()) {
    if (run.count === 0 || failed !== null) continue;
    // No extension: d88fs writes it in the image's own format.
    const next = `/job/new-${k}`;
    const status = module.ccall('RunFsPut', 'number',
                                ['string', 'string', 'string', 'string', 'number', 'number',
                                 'string', 'string', 'string'],
                                [current, system, run.folder, next, into ?? -1,
                                 rewriteFlagged ? 1 : 0, run.as, '/job/run.out', '/job/run.err']);
    out += utf8('/job/run.out');
    const said = utf8('/job/run.err');
    if (status === 0) {
      current = next;
      err += said;
    } else if (status === 1 && /(^|\n)d88fs: nothing to put: every /.test(said)) {
      nothing ||= said;
    } else {
      failed = status;
      err += said;
    }
  }
  const status = failed ?? (current === image ? 1 : 0);
  FS.writeFile('/job/put.out', out);
  FS.writeFile('/job/put.err', status === 1 && failed === null ? err + nothing : err);
  return { status, made: current };
}

// d88put, as the command runs it, on the original D88 file and the edited
// files (or zips of them): with `dryRun` what it would put, else the new
// container's bytes as well. `index` names the image to put into, where the
// original holds one kind of disk more than once (null for all); `choices`
// in the result are then the images to choose from. A d88fs put that would
// rewrite a directory or FAT sector the image flags is refused, `flagged`
// in the result, unless `rewriteFlagged`: then that sector is written as
// normal. The original's `system`, where given, is the file system d88fs
// reads it as (--fs).
export function put(module, original, edited, dryRun, index = null, rewriteFlagged = false) {
  const { FS } = module;
  removeTree(FS, '/job');
  FS.mkdir('/job');
  FS.mkdir('/job/files');
  const image = writeImage(FS, original.name, original.bytes);
  module.ccall('RunInfo', 'number', ['string', 'string', 'string'],
               [image, '/job/info.json', '/job/info.err']);
  // The names and run sizes of the files of the original's known disks.
  const limits = new Map();
  let info = null;
  try {
    info = JSON.parse(new TextDecoder('utf-8').decode(readIfThere(FS, '/job/info.json')));
  } catch {
    info = null;
  }
  const container = info?.files?.[0];
  const notD88 = !container || container.error !== null ||
    container.problems.some((problem) => problem.startsWith('not a D88 file'));
  if (notD88) {
    // The original is what is wrong, not the edited files.
    removeTree(FS, '/job');
    return {
      status: 1, ignored: [], choices: [], out: '', err: '', made: null,
      refused: [`${original.name} is not a D88 file, so nothing can be put into it: ` +
                'choose the D88 file the files were taken from.'],
    };
  }
  for (const disk of container.images) {
    for (const file of disk.files) limits.set(file.name, Math.max(limits.get(file.name) ?? 0, file.size));
  }
  // With no known disk's files to put, the files go into its file system by
  // d88fs: under any name the disk can hold, adding what it lacks.
  const withSystem = fsImages(info);
  const fs = limits.size === 0 && withSystem.length > 0;
  const limitOf = fs
    ? (name) => (name === '' || name === '.' || name === '..' ? undefined : DISK_MOST)
    : (name) => limits.get(name);
  const choices = fs
    ? (withSystem.length > 1
      ? withSystem.map((disk) => ({ index: disk.index, disk: systemOf(disk) })) : [])
    : imagesApart(info).map((at) => ({ index: at, disk: container.images[at].disk }));
  const files = new Map();
  const refused = [];
  const ignored = [];
  const fromImages = new Set();
  for (const file of edited) {
    const name = file.name.split('/').pop();
    if (/\.zip$/i.test(name)) {
      unzipEdited(file.bytes, limitOf, files, refused, fromImages);
    } else if (limitOf(name) === undefined) {
      ignored.push(name);
    } else if (file.bytes.length > limitOf(name)) {
      refused.push(`${name} is larger than any disk this page knows.`);
    } else if (files.has(name)) {
      refused.push(`${name} is given more than once.`);
    } else {
      files.set(name, file.bytes);
    }
  }
  // Files from one image-N/ folder of the page's own zip say where they go.
  let into = index;
  if (into === null && choices.length > 0 && fromImages.size === 1) [into] = fromImages;
  if (into !== null && choices.length > 0 && !choices.some((choice) => choice.index === into)) {
    into = null;
  }
  let status = 1;
  let made = '/job/new.d88';
  if (refused.length === 0 && fs) {
    ({ status, made } = fsPut(module, image, original.system ?? '', files, into, rewriteFlagged));
  } else if (refused.length === 0) {
    for (const [name, bytes] of files) FS.writeFile(`/job/files/${name}`, bytes);
    status = module.ccall('RunPut', 'number',
                          ['string', 'string', 'string', 'number', 'number', 'string', 'string'],
                          [image, '/job/files', '/job/new.d88', dryRun ? 1 : 0, into ?? -1,
                           '/job/put.out', '/job/put.err']);
  }
  const decode = (path) => pageWords(new TextDecoder('utf-8').decode(readIfThere(FS, path)),
                                     image, original.name);
  const err = decode('/job/put.err');
  const result = {
    status, refused, ignored, choices, into, fs,
    flagged: fs && status === 1 && / is flagged \(.*\): the put would rewrite it/.test(err),
    out: decode('/job/put.out'),
    err,
    made: !dryRun && status === 0 ? readIfThere(FS, made) : null,
  };
  removeTree(FS, '/job');
  return result;
}

// d88fs rm, as the command runs it: the original D88 file without the file
// `name` (DIR/NAME in a folder) of its image `index` (null where one image
// has a file system), read as the original's `system` where given, and the
// new container's bytes where it could be made.
export function remove(module, original, name, index = null) {
  const { FS } = module;
  removeTree(FS, '/job');
  FS.mkdir('/job');
  const image = writeImage(FS, original.name, original.bytes);
  const status = module.ccall('RunFsRm', 'number',
                              ['string', 'string', 'string', 'string', 'number', 'string',
                               'string'],
                              [image, original.system ?? '', '/job/new', name, index ?? -1,
                               '/job/rm.out', '/job/rm.err']);
  const decode = (path) => pageWords(new TextDecoder('utf-8').decode(readIfThere(FS, path)),
                                     image, original.name);
  const result = {
    status,
    out: decode('/job/rm.out'),
    err: decode('/job/rm.err'),
    made: status === 0 ? readIfThere(FS, '/job/new') : null,
  };
  removeTree(FS, '/job');
  return result;
}

// d88conv, as the command runs it: the original's disks in the format `to`
// (CONVERSIONS), or its image `index` alone (null for all), with `lossy`
// written without what the format cannot hold.
// `made` is the new file's bytes where it was written, `name` its name;
// `loss` says the refusal was for what the format cannot hold, which
// --lossy would write without.
export function convert(module, original, to, lossy = false, index = null) {
  const { FS } = module;
  const conversion = CONVERSIONS.find((c) => c.to === to);
  removeTree(FS, '/job');
  FS.mkdir('/job');
  FS.mkdir('/job/made');
  const image = writeImage(FS, original.name, original.bytes);
  const stem = `${original.name.replace(/\.[^.]*$/, '').replace(/\//g, '_') || 'disk'}` +
    (index === null ? '' : `-${index}`);
  const decode = (path) => pageWords(new TextDecoder('utf-8').decode(readIfThere(FS, path)),
                                     image, original.name);
  let result = null;
  for (const extension of conversion?.extensions ?? []) {
    const name = `${stem}${extension}`;
    const status = module.ccall('RunConv', 'number',
                                ['string', 'string', 'string', 'number', 'number', 'string',
                                 'string'],
                                [image, `/job/made/${name}`, to, index ?? -1, lossy ? 1 : 0,
                                 '/job/conv.out', '/job/conv.err']);
    const err = decode('/job/conv.err');
    result = {
      status, name, out: decode('/job/conv.out'), err,
      loss: status === 1 && /--lossy writes it without them/.test(err),
      made: status === 0 ? readIfThere(FS, `/job/made/${name}`) : null,
    };
    // A refusal is the disk's, whatever the name; a dump its size reads
    // back as another geometry is tried under the next name.
    if (status !== 0 || !/ only with --geometry /.test(err)) break;
    FS.unlink(`/job/made/${name}`);
  }
  removeTree(FS, '/job');
  return result ?? { status: 1, name: '', out: '', err: `${to} is none of the formats`, loss: false,
                     made: null };
}
