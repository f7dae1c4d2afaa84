// The page: takes disk images, has the worker run d88info and d88cut on each,
// and says first, in plain words, what each file holds and what is ready to
// take away; the details (the disks, the files one by one, the commands'
// own lines) follow, folded, for whoever wants them.
/* global WORKER_SOURCE */
import { CONVERSIONS, DISK_EXTENSION, FILE_SYSTEMS, TAKES, systemOf } from './tables.js';

const worker = new Worker(URL.createObjectURL(new Blob([WORKER_SOURCE], { type: 'text/javascript' })));
const pending = new Map();
let nextId = 0;

worker.onmessage = (event) => {
  const { id, result, error } = event.data;
  const job = pending.get(id);
  pending.delete(id);
  if (error !== undefined) job.reject(new Error(error));
  else job.resolve(result);
};

// Sends `message` to the worker, handing it `transfer`, and resolves with
// what the worker answers.
function ask(message, transfer = []) {
  return new Promise((resolve, reject) => {
    const id = nextId++;
    pending.set(id, { resolve, reject });
    worker.postMessage({ id, ...message }, transfer);
  });
}

// Runs the job on `bytes` (an ArrayBuffer), or on the sample when null;
// `modified` (milliseconds) is when the file last changed, which its zip is
// dated with.
// `kind` is the sample's (job.js's SAMPLES) where `bytes` is null; `system`
// the file system d88fs reads the disk as, null for the one it finds.
function run(name, bytes, modified, kind = 0, system = null) {
  return ask({ name, bytes, modified, kind, system }, bytes === null ? [] : [bytes]);
}

// Runs d88put on the original and the edited files, each {name, bytes},
// into image `index` (null for every image); `rewriteFlagged` once the
// visitor said that a flagged directory or FAT sector may be rewritten.
function runPut(original, edited, dryRun, index = null, rewriteFlagged = false) {
  return ask({ put: { original, edited, dryRun, index, rewriteFlagged } });
}

// d88fs rm on the original {name, bytes, system}: it without the file
// `name` of its image `index` (null where one image has a file system).
function runRemove(original, name, index) {
  return ask({ remove: { original, name, index } });
}

// The sample's bytes, made in the worker; of `kind` (job.js's SAMPLES).
function sampleBytes(kind = 0) {
  return ask({ sampleOnly: true, kind });
}

// d88conv on the original {name, bytes}: its disks, or its image `index`
// alone (null for all), in the format `to`, with `lossy` without what that
// format cannot hold.
function runConvert(original, to, lossy, index) {
  return ask({ convert: { original, to, lossy, index } });
}

// The sample has no file of its own: its zip is dated with this day.
const SAMPLE_DATE = Date.UTC(2026, 0, 1, 12);

// The messages are Shift-JIS bytes; the browser decodes them as a console set
// to code page 932 shows them.
const shiftJis = new TextDecoder('shift_jis');

function element(tag, attributes = {}, ...children) {
  const node = document.createElement(tag);
  for (const [key, value] of Object.entries(attributes)) {
    if (key === 'class') node.className = value;
    else if (key.startsWith('on')) node.addEventListener(key.slice(2), value);
    else node.setAttribute(key, value);
  }
  for (const child of children.flat()) {
    if (child !== null && child !== undefined && child !== false) {
      node.append(typeof child === 'string' ? document.createTextNode(child) : child);
    }
  }
  return node;
}

function download(name, bytes, type = 'application/octet-stream') {
  const url = URL.createObjectURL(new Blob([bytes], { type }));
  const link = element('a', { href: url, download: name });
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}

// A name from the file or the image, as the commands show names: the
// direction marks and separators, which could turn the text around them,
// escaped; the page puts it in a <bdi> of its own as well.
function shown(name) {
  return name.replace(/[\u061C\u200E\u200F\u2028\u2029\u202A-\u202E\u2066-\u2069]/g,
    (c) => `\\u{${c.codePointAt(0).toString(16).toUpperCase().padStart(4, '0')}}`);
}

function isolated(name) {
  return element('bdi', {}, shown(name));
}

function plural(count, one, many) {
  return `${count} ${count === 1 ? one : many}`;
}

function size(bytes) {
  return bytes < 1024 ? plural(bytes, 'byte', 'bytes') : `${Math.round(bytes / 1024)} KB`;
}

// What each kind of disk is, for one disk and for several.
const DISKS = {
  system: ['the system disk (Disk A)', 'system disks (Disk A)'],
  excite: ['the Excite disk (Disk B)', 'Excite disks (Disk B)'],
  user: ['a user disk, which holds no files this page knows', 'user disks'],
  unknown: ['a disk this page does not know', 'disks this page does not know'],
  none: ['a disk whose label could not be read', 'disks whose label could not be read'],
  fat8: ['a disk BASIC (FAT8) disk', 'disk BASIC (FAT8) disks'],
  fat12: ['an MS-DOS (FAT12) disk', 'MS-DOS (FAT12) disks'],
  hu: ['a Hu-BASIC disk', 'Hu-BASIC disks'],
  fbasic: ['an F-BASIC disk', 'F-BASIC disks'],
  two: ['a disk that two file systems read', 'disks that two file systems read'],
};

// The kind of disk an image is, for DISKS: a disk with a file system by it.
function kindOf(image) {
  if (FILE_SYSTEMS.filter((key) => image[key]).length > 1) return 'two';
  const system = systemOf(image);
  return system !== null && !['system', 'excite'].includes(image.disk) ? system : image.disk;
}

// "the system disk (Disk A) and the Excite disk (Disk B)", or by count.
function disksSaid(images) {
  const counts = new Map();
  for (const image of images) counts.set(kindOf(image), (counts.get(kindOf(image)) ?? 0) + 1);
  const parts = [...counts].map(([disk, count]) => {
    const [one, many] = DISKS[disk] ?? [disk, disk];
    return count === 1 ? one : `${count} ${many}`;
  });
  return parts.length <= 1 ? parts.join('')
    : `${parts.slice(0, -1).join(', ')} and ${parts[parts.length - 1]}`;
}

// The English of d88cut's Japanese lines, beside them.
const ENGLISH = [
  [/^Disk A を認識しました\.$/, () => 'Disk A, the system disk, was recognised.'],
  [/^Disk B \(エキサイト\) を認識しました\.$/, () => 'Disk B, the Excite disk, was recognised.'],
  [/^ユーザーディスクを認識しました\.$/, () => 'A user disk was recognised: it has no files to cut.'],
  [/^cutting \.\.\. (.*)$/, (m) => `The file ${m[1]} is written.`],
  [/^(.*) は (\d+) バイト中 (\d+) バイトしか読めませんでした\.$/,
    (m) => `Of the ${m[2]} bytes of ${m[1]}, only ${m[3]} could be read.`],
  [/^(.*) には異常の記録されたセクタが (\d+) 個あります \(最初は (.*)\)\.$/,
    (m) => `${m[1]} holds ${m[2]} sectors that the disk image marks as unreadable (the first: ${m[3]}).`],
  [/^(.*) を作成できません \((.*)\)\.$/, (m) => `${m[1]} cannot be created (${m[2]}).`],
  [/^(.*) に書き込めません \((.*)\)\.$/, (m) => `${m[1]} cannot be written (${m[2]}).`],
  [/^ファイルを読み込めません \((.*)\)\.$/, (m) => `The file cannot be read (${m[1]}).`],
  [/^ファイルをオープンできません\.$/, () => 'The file cannot be opened.'],
];

function english(line) {
  for (const [pattern, say] of ENGLISH) {
    const match = pattern.exec(line);
    if (match) return say(match);
  }
  return '';
}

function consoleLines(bytes) {
  const lines = shiftJis.decode(bytes).split('\n').filter((line) => line !== '');
  if (lines.length === 0) return null;
  return element('table', { class: 'console' },
    element('thead', {}, element('tr', {},
      element('th', { scope: 'col' }, 'What d88cut printed'),
      element('th', { scope: 'col' }, 'In English'))),
    element('tbody', {}, lines.map((line) => element('tr', {},
      element('td', { lang: 'ja' }, line), element('td', {}, english(line))))));
}

// Where a run stopped, named as the commands name a sector ("where").
function where(stop) {
  return stop.where + (stop.held === 0 ? ' missing' : ` holds ${stop.held} bytes`);
}

// Flagged sectors, shorter than d88info's text: consecutive sectors of one
// track with the same flag as a range, "track 3 R5-7 data CRC error".
function flaggedRanges(flagged) {
  const ranges = [];
  for (const f of flagged) {
    const last = ranges[ranges.length - 1];
    if (last && last.track === f.track && last.flag === f.flag && last.to === f.sector - 1) {
      last.to = f.sector;
    } else {
      ranges.push({ track: f.track, from: f.sector, to: f.sector, flag: f.flag });
    }
  }
  return ranges
    .map((r) => `track ${r.track} R${r.from}${r.to > r.from ? `-${r.to}` : ''} ${r.flag}`)
    .join('; ');
}

const VERDICTS = {
  whole: 'complete',
  short: 'incomplete: part of it is missing from the disk image',
  skipped: 'missing from the disk image: not cut',
};

function fileRow(file) {
  let detail = '';
  if (file.verdict !== 'whole') detail = ` (${where(file.stop)})`;
  const flagged = flaggedRanges(file.flagged);
  return element('tr', {},
    element('td', {}, file.name),
    element('td', { class: file.verdict === 'whole' ? '' : 'problem' },
            `${VERDICTS[file.verdict] ?? file.verdict}${detail}`),
    element('td', { class: 'number' }, String(file.bytes)),
    element('td', { class: 'number' }, String(file.size)),
    element('td', { class: flagged ? 'flagged' : '' }, flagged || '—'));
}

// "the new D88 file", or "the new file" of a dump's format: how the page
// names the file `made` that a put or rm gives.
function newFile(made) {
  return /\.(?:d88|d77|d68|d98|88d)$/i.test(made) ? 'the new D88 file' : 'the new file';
}

// The name the page gives a file it makes from `name`: put and rm alike.
function editedName(name) {
  // A D77 file stays one, and a dump one of its format: the new file keeps
  // the extension it had, as d88fs writes it in the original's format.
  const extension = DISK_EXTENSION.exec(name)?.[0] ?? '.d88';
  return `${name.replace(DISK_EXTENSION, '')}-edited${extension}`;
}

// d88fs's words of a file's kind: "ascii, read-only" is kind "ascii", read-only.
function kindWords(words) {
  const parts = words.split(', ');
  return { kind: parts.filter((w) => w !== 'read-only').join(', '),
           readOnly: parts.includes('read-only') };
}

// What `d88fs ls -a` says of a file, as the page says a cut file's state.
function fsState(file) {
  if (file.deleted) return { text: 'deleted', bad: false };
  const said = [];
  if (file.problem !== null) said.push(`damaged: ${file.problem}`);
  if (file.missing !== null) said.push(`incomplete: ${file.missing}`);
  const flagged = flaggedRanges(file.flagged);
  if (flagged) said.push(`sectors marked as unreadable: ${flagged}`);
  return said.length === 0 ? { text: 'complete', bad: false } : { text: said.join('; '), bad: true };
}

// An image's table, as `d88fs ls -a` lists it (a folder's files as
// DIR/NAME), each live file with a way to remove it: d88fs rm on the
// original's bytes, whose new file is offered. `apart` says the container
// holds several images with a file system, so rm is told which.
function fsTable(listed, original, apart) {
  const said = element('div', { class: 'rm-result', role: 'status', 'aria-live': 'polite' });
  const index = apart ? listed.index : null;
  const removeFile = async (file) => {
    said.replaceChildren(element('p', { class: 'working' }, `Removing ${shown(file.name)}`));
    const done = await runRemove(original, file.name, index);
    // The page offers no --force: a read-only file stays, as the disk wants.
    const lines = done.err.split('\n').filter((l) => l !== '')
      .map((l) => l.replace(/^d88fs: /, '').replace(/ \(--force lifts that\)/, ''));
    if (done.status !== 0 || done.made === null) {
      said.replaceChildren(element('p', { class: 'problem' }, `${shown(file.name)} cannot be removed:`),
                           element('ul', { class: 'problem' }, lines.map((l) => element('li', {}, l))));
      return;
    }
    const made = editedName(original.name);
    const removed = done.out.split('\n').map((line) => /^removed (.+) \(clusters (.*) freed\)$/.exec(line))
      .filter(Boolean).map((m) => `${m[1]} is removed; its clusters (${m[2]}) are free.`);
    said.replaceChildren(
      element('ul', {}, removed.map((l) => element('li', {}, l))),
      // What d88fs said beside: damage of the disk, which fails nothing.
      ...(lines.length === 0 ? []
        : [element('ul', { class: 'flagged' }, lines.map((l) => element('li', {}, l)))]),
      element('p', {}, `${original.name} itself is not changed: ${newFile(made)} is without ` +
        `${shown(file.name)}.`),
      element('button', { type: 'button', class: 'rm-download',
                          'aria-label': `Download ${newFile(made)} ${made}, without ${shown(file.name)}`,
                          onclick: () => download(made, done.made) },
              `Download ${newFile(made)}, ${made}`));
  };
  const row = (file) => {
    const { kind, readOnly } = kindWords(file.attribute_words);
    const state = fsState(file);
    return element('tr', { class: file.deleted ? 'deleted' : '' },
      element('td', {}, isolated(file.name)),
      element('td', {}, kind),
      element('td', { class: 'number' }, file.deleted || file.directory ? '—' : String(file.size)),
      element('td', {}, readOnly ? 'read-only' : '—'),
      element('td', { class: state.bad ? 'problem' : '' }, state.text),
      // A folder itself is neither removed nor replaced: its files are.
      element('td', {}, file.deleted || file.directory ? null
        : element('button', { type: 'button', class: 'secondary rm',
                              'aria-label': `Remove ${shown(file.name)} from image ${listed.index} ` +
                                `of ${shown(original.name)}`,
                              onclick: () => removeFile(file) }, 'Remove')));
  };
  return [
    element('p', {}, `${listed.layout}, ${listed.cylinders} x ${listed.heads} x ${listed.sectors}` +
      ` sectors; ${listed.free_clusters} of ${listed.clusters} clusters free.`),
    listed.notes.length === 0 ? null
      : element('ul', { class: 'flagged' }, listed.notes.map((n) => element('li', {}, n))),
    listed.files.length === 0 ? element('p', {}, 'The disk holds no files.')
      : element('div', { class: 'table' }, element('table', { class: 'fs-files' },
        element('thead', {}, element('tr', {},
          ['File', 'Kind', 'Size', 'Read-only', 'State', 'Remove'].map((h) =>
            element('th', { scope: 'col' }, h)))),
        element('tbody', {}, listed.files.map(row)))),
    said,
  ];
}

// The way to another format of the table: d88conv on the original, the file
// it made offered for download; a refusal in d88conv's own words, and only
// after one for what the format cannot hold, the choice to write it without
// (--lossy). `format` is the original's, which is not offered; of a
// container of several disks, which every other format holds one of, the
// visitor chooses the image (--image).
function convertBlock(original, format, images, id) {
  const offered = CONVERSIONS.filter((conversion) => conversion.to !== format);
  const select = element('select', { id, class: 'convert-to' },
    offered.map((conversion) => element('option', { value: conversion.to }, conversion.label)));
  const image = images.length < 2 ? null
    : element('select', { id: `${id}-image`, class: 'convert-image',
                          'aria-label': `The disk image of ${shown(original.name)} to convert` },
      images.map((at) => element('option', { value: String(at.index) },
        `image ${at.index}, ${(DISKS[kindOf(at)] ?? [at.disk])[0]}`)));
  const said = element('div', { class: 'convert-result', role: 'status', 'aria-live': 'polite' });
  const convert = async (lossy) => {
    const to = select.value;
    said.replaceChildren(element('p', { class: 'working' }, `Converting ${shown(original.name)}`));
    const done = await runConvert(original, to, lossy, image === null ? null : Number(image.value));
    const lines = done.err.split('\n').filter((l) => l !== '').map((l) => l.replace(/^d88conv: /, ''));
    if (done.made === null) {
      said.replaceChildren(
        element('p', { class: 'problem' }, `${shown(original.name)} cannot be converted:`),
        element('ul', { class: 'problem' }, lines.map((l) => element('li', {}, l))),
        done.loss
          ? element('button', { type: 'button', class: 'secondary convert-lossy',
                                onclick: () => convert(true) },
                    `Convert it all the same, without what ${to} cannot hold`)
          : null);
      return;
    }
    said.replaceChildren(
      // What is lost and what the format keeps no place for, as d88conv says it.
      lines.length === 0 ? null
        : element('ul', { class: 'flagged' }, lines.map((l) => element('li', {}, l))),
      element('p', {}, `${shown(original.name)} itself is not changed.`),
      element('button', { type: 'button', class: 'convert-download',
                          'aria-label': `Download ${shown(done.name)}, ${shown(original.name)} as ${to}`,
                          onclick: () => download(done.name, done.made) },
              `Download ${done.name}`));
  };
  select.addEventListener('change', () => said.replaceChildren());
  image?.addEventListener('change', () => said.replaceChildren());
  return element('div', { class: 'convert' },
    element('label', { for: id }, 'Convert it to '), select, ' ',
    image === null ? null : ['of ', image, ' '],
    element('button', { type: 'button', class: 'secondary convert-go',
                        onclick: () => convert(false) }, 'Convert'),
    said);
}

function problems(list) {
  if (list.length === 0) return null;
  return element('ul', { class: 'problem' }, list.map((p) => element('li', {}, p)));
}

// What the D88 header's media byte says the disk was, in a person's words.
function diskType(media) {
  const types = { 0x00: 'a 2D disk', 0x10: 'a 2DD disk', 0x20: 'a 2HD disk' };
  return types[media] ??
    `a disk of type code 0x${media.toString(16).toUpperCase().padStart(2, '0')}`;
}

// `fs` is what d88fs listed of the container, null where it listed nothing.
function imageReport(image, fs, original) {
  const name = image.name === '' ? '(no name)' : ['“', isolated(image.name), '”'];
  const system = systemOf(image);
  const [disk] = system !== null
    ? [`${DISKS[system][0]} of ${plural(image[system].files, 'file', 'files')} (${image[system].layout})`]
    : DISKS[image.disk] ?? [image.disk];
  const flaggedTracks = image.tracks.filter((t) => t.flagged > 0);
  return element('details', { class: 'image' },
    element('summary', {}, `Image ${image.index}: `, name, `, ${disk}`),
    element('p', {}, `${image.size} bytes at offset ${image.offset}, ${diskType(image.media)}` +
      `, ${image.tracks.length} tracks` + (image.write_protected ? ', write-protected' : '') +
      (flaggedTracks.length > 0
        ? `, flagged sectors on ${flaggedTracks.length} track${flaggedTracks.length > 1 ? 's' : ''}`
        : '')),
    problems(image.problems),
    system !== null ? fsReport(image, fs, original) : null,
    image.files.length === 0 ? null : element('div', { class: 'table' }, element('table', {},
      element('thead', {}, element('tr', {},
        ['File', 'State', 'Bytes cut', 'Size', 'Sectors marked as unreadable'].map((h) =>
          element('th', { scope: 'col' }, h)))),
      element('tbody', {}, image.files.map(fileRow)))));
}

// The image's table from d88fs's listing, whose layout the page reads in
// version 2 only.
function fsReport(image, fs, original) {
  if (fs === null) return element('p', { class: 'problem' }, 'd88fs listed nothing of this disk.');
  if (fs.version !== 2) {
    return element('p', { class: 'problem' },
      `d88fs listed the disk in a form (version ${fs.version}) this page does not read.`);
  }
  const listed = fs.images.find((listedImage) => listedImage.index === image.index);
  if (!listed) return null;
  return fsTable(listed, original, fs.images.length > 1);
}

// The plain words that lead a result: what the file is, what is ready, and
// what the user must know.
function summary(info, result) {
  const file = info?.files?.[0];
  if (!file) return [element('p', { class: 'answer problem' }, 'This file could not be examined.')];
  if (file.error !== null) {
    return [element('p', { class: 'answer problem' }, `This file cannot be read: ${file.error}.`)];
  }
  if (file.images.length === 0) {
    // What the page takes, in d88conv's words of a refusal, and why this is none.
    const why = file.problems.find((problem) => problem.startsWith('not a D88 file')) ??
      file.problems[0];
    return [element('p', { class: 'answer problem' },
      `${shown(result.name)} is none of the formats this page reads: ${TAKES}` +
      `${why ? `; ${why}` : ''}. Try one of those, or the sample above.`)];
  }
  const images = file.images;
  const said = [element('p', { class: 'answer' },
    `${plural(images.length, 'disk image', 'disk images')}: ${disksSaid(images)}.`)];
  const count = result.groups.reduce((sum, group) => sum + group.files.length, 0);
  const bytes = result.groups.reduce(
    (sum, group) => sum + group.files.reduce((s, f) => s + f.bytes.length, 0), 0);
  const cuttable = images.some((image) => image.files.length > 0 ||
    image[systemOf(image)]?.files > 0);
  said.push(element('p', { class: 'answer' }, count > 0
    ? `${plural(count, 'file is', 'files are')} ready, ${size(bytes)} in all.`
    : cuttable ? 'None of its files could be cut: they are missing from the disk image.'
      : 'None of its disks is the system disk, the Excite disk or a disk with files of a file ' +
        'system this page reads (disk BASIC, MS-DOS, Hu-BASIC, F-BASIC), ' +
        'so there are no files to take out.'));
  const files = images.flatMap((image) => image.files);
  const notes = [];
  const short = files.filter((f) => f.verdict === 'short').length;
  const skipped = files.filter((f) => f.verdict === 'skipped').length;
  const flagged = files.filter((f) => f.verdict !== 'skipped' && f.flagged.length > 0).length;
  if (short > 0) {
    notes.push(`${plural(short, 'file is', 'files are')} incomplete: part of ${short === 1 ? 'it' : 'them'} ` +
      'is missing from the disk image, and only what is there was cut.');
  }
  if (skipped > 0) {
    notes.push(`${plural(skipped, 'file is', 'files are')} missing from the disk image and could not be cut.`);
  }
  if (flagged > 0) {
    const named = files.filter((f) => f.verdict !== 'skipped' && f.flagged.length > 0)
      .map((f) => f.name);
    const which = named.length === 1 ? `${named[0]} contains`
      : `${named.slice(0, -1).join(', ')} and ${named[named.length - 1]} contain`;
    notes.push(`${which} sectors that the disk image marks as unreadable on the original ` +
      'disk: their bytes may not be what the disk held.');
  }
  if (file.problems.length > 0 || images.some((image) => image.problems.length > 0)) {
    notes.push('The disk image file is damaged or unusual; "What the file holds" below says how.');
  }
  if (file.more_images) notes.push('Only its first 64 disk images are read.');
  if (result.cutStatus === 2 || result.fsStatus === 2) {
    notes.push('Not everything could be written; the lines below say what.');
  }
  // What d88fs said of the disks' files: damage, missing sectors.
  for (const line of result.fsErr.split('\n').filter((l) => l !== '')) {
    notes.push(line.replace(/^d88fs: /, ''));
  }
  if (notes.length > 0) said.push(element('ul', { class: 'notes' }, notes.map((n) => element('li', {}, n))));
  return said;
}

// Where two file systems read an image, d88fs reads it as neither until it
// is told which (--fs): the visitor chooses, and the file is read again so.
function systemChoice(result) {
  const match = / reads as (.+) alike: choose one with --fs NAME/.exec(result.fsErr);
  if (!match || result.original === undefined) return null;
  const keys = match[1].split(/, | and /).filter((key) => DISKS[key] !== undefined);
  return element('p', { class: 'read-as' }, keys.flatMap((key) => [element('button', {
    type: 'button', class: 'secondary', 'data-fs': key,
    onclick: () => take([{ name: result.name, read: async () => result.original.slice().buffer,
                           modified: result.modified, system: key }]),
  }, `Read it as ${DISKS[key][0]}`), ' ']));
}

function downloads(result, stem) {
  const from = shown(result.name);
  const count = result.groups.reduce((sum, group) => sum + group.files.length, 0);
  if (count === 0) return null;
  return element('div', { class: 'downloads' },
    element('button', { type: 'button', class: 'zip',
                        'aria-label': `Download all ${count} files from ${from} as ${stem}.zip`,
                        onclick: () => download(`${stem}.zip`, result.zip, 'application/zip') },
            `Download all as ${stem}.zip`));
}

function fileList(result) {
  const from = shown(result.name);
  return result.groups.map((group) => element('div', {},
    group.image === null ? null
      : element('h4', {}, `Image ${group.image}${group.system ? `, ${DISKS[group.system][0]}` : ''}`),
    element('ul', { class: 'files' }, group.files.map((file) => element('li', {},
      element('button', { class: 'secondary', type: 'button',
                          'aria-label': `Download ${file.name}` +
                            (group.image === null ? '' : ` of image ${group.image}`) + ` from ${from}`,
                          // A folder's file, DIR/NAME, is saved as NAME: the name
                          // that puts it back where it was.
                          onclick: () => download(file.name.split('/').pop(), file.bytes) },
              `Download ${file.name}`),
      ` ${file.bytes.length} bytes`)))));
}

let results = 0;

// The way back's section: at home after the results, or right after the
// result whose disk it puts into.
const putSection = document.getElementById('put');
function putHome() {
  document.getElementById('results').after(putSection);
  putting.from = null;
}

function showResult(result) {
  const stem = result.name.replace(/\.[^.]*$/, '').replace(/[\u0000-\u001f\u007f/\\:]/g, '_')
    .replace(/^\.+/, '') || 'd88cut';
  const heading = `result-${results++}`;
  const section = element('section', { class: 'result', 'aria-labelledby': heading },
    element('h2', { id: heading, tabindex: '-1' }, isolated(result.name)));
  let info = null;
  try {
    info = JSON.parse(result.info);
  } catch {
    info = null;
  }
  const count = result.groups.reduce((sum, group) => sum + group.files.length, 0);
  const file = info?.files?.[0];
  const original = { name: result.name, bytes: result.original, system: result.system };
  // Read as the file system the visitor chose, its images are that one's
  // alone, as d88fs reads them.
  for (const image of result.system ? info?.files?.[0]?.images ?? [] : []) {
    if (!image[result.system]) continue;
    for (const key of FILE_SYSTEMS) if (key !== result.system) delete image[key];
  }
  // Something to put into: a known disk, whose files go back, or a disk with
  // a file system.
  const puttable = file && file.error === null && result.original !== undefined &&
    file.images.some((image) => image.disk === 'system' || image.disk === 'excite' ||
      systemOf(image) !== null);
  const putBack = puttable
    ? element('button', { type: 'button', class: 'secondary put-back',
                          'aria-label': `Put edited files back into ${shown(result.name)}`,
                          onclick: () => putInto(section, original) },
              'Put back into this disk…')
    : null;
  const convertible = file && file.error === null && file.images.length > 0 &&
    result.original !== undefined;
  section.append(element('div', { class: 'summary' }, summary(info, result), systemChoice(result),
                         downloads(result, stem),
                         putBack,
                         convertible
                           ? convertBlock(original, file.format, file.images, `${heading}-to`)
                           : null));
  if (count > 0) {
    section.append(element('details', { class: 'files' },
      element('summary', {}, `The ${plural(count, 'file', 'files')}, one by one`), fileList(result)));
  }
  if (file && file.error === null && file.images.length > 0) {
    section.append(element('details', { class: 'holds' },
      element('summary', {}, 'What the file holds, disk by disk'),
      element('p', {}, `${plural(file.images.length, 'image', 'images')}` +
        (file.more_images ? ' (more follow; only the first 64 are read)' : '') + '.'),
      problems(file.problems),
      file.images.map((image) => imageReport(image, result.fsList, original))));
  } else if (info === null && result.infoErrors !== '') {
    section.append(element('p', { class: 'problem' }, result.infoErrors));
  }
  const lines = consoleLines(result.cutOut);
  const messages = consoleLines(result.cutErr);
  if (lines !== null || messages !== null) {
    section.append(element('details', { class: 'lines' },
      element('summary', {}, 'What d88cut printed, with its English'), lines, messages));
  }
  document.getElementById('results').prepend(section);
  document.getElementById('clear').hidden = false;
  // The result's first screen shows its answer and its zip, on a phone too.
  const shownHeading = document.getElementById(heading);
  shownHeading.focus({ preventScroll: true });
  shownHeading.scrollIntoView({ block: 'start' });
}

document.getElementById('clear').addEventListener('click', () => {
  document.getElementById('clear').hidden = true;
  if (document.querySelector('#results section.result') === null) return;
  // The way back goes home first, and forgets an original that was a result's.
  if (putting.from !== null) {
    putting.original = null;
    putting.index = null;
    ++putting.asked;
    putResult.replaceChildren();
    document.getElementById('original-name').textContent = '';
    document.getElementById('choose-original').setAttribute('aria-label', 'Choose the original D88 file');
  }
  putHome();
  document.getElementById('results').replaceChildren();
  document.getElementById('status').textContent = 'The results were cleared.';
  document.getElementById('choose-files').focus();
});

const status = document.getElementById('status');

async function take(jobs) {
  for (const { name, read, modified, kind, system } of jobs) {
    status.textContent = `Working on ${shown(name)}`;
    status.classList.add('working');
    try {
      const result = await run(name, await read(), modified, kind, system);
      result.modified = modified;
      showResult(result);
      status.textContent = `Done: ${shown(name)}.`;
    } catch (error) {
      status.textContent = `${shown(name)} could not be read: ${error.message}`;
    }
    status.classList.remove('working');
  }
}

function fromFiles(files) {
  return [...files].map((file) => ({ name: file.name, read: () => file.arrayBuffer(),
                                     modified: file.lastModified }));
}

const input = document.getElementById('files');
input.addEventListener('change', () => {
  take(fromFiles(input.files));
  input.value = '';
});
// A button opens the chooser: it answers Enter and Space alike.
document.getElementById('choose-files').addEventListener('click', () => input.click());
document.getElementById('sample').addEventListener('click',
  () => take([{ name: 'sample.d88', read: async () => null, modified: SAMPLE_DATE }]));
document.getElementById('sample-fat8').addEventListener('click',
  () => take([{ name: 'fat8.d88', read: async () => null, modified: SAMPLE_DATE, kind: 1 }]));
// The sample as a file of one's own, to try the way back with.
document.getElementById('sample-download').addEventListener('click',
  async () => download('sample.d88', await sampleBytes()));
document.getElementById('sample-fat8-download').addEventListener('click',
  async () => download('fat8.d88', await sampleBytes(1)));
// On a touch screen nothing is dropped: the words say to choose.
if (window.matchMedia('(pointer: coarse)').matches) {
  document.getElementById('drop-words').textContent = 'Choose disk images:';
}

const drop = document.getElementById('drop');
drop.addEventListener('dragover', (event) => {
  event.preventDefault();
  drop.classList.add('over');
});
drop.addEventListener('dragleave', () => drop.classList.remove('over'));
drop.addEventListener('drop', (event) => {
  event.preventDefault();
  drop.classList.remove('over');
  take(fromFiles(event.dataTransfer.files));
});

// The way back: d88put, as the command runs it, first as a dry run that says
// what would be put, then for real when asked, giving the new file.
// `from` is the result section whose original it is, when it is one.
const putting = {
  original: null, edited: [], index: null, asked: 0, from: null, rewriteFlagged: false,
};
const putResult = document.getElementById('put-result');

// d88put's lines, in plain words.
function putSaid(line) {
  let m = /^(?:would put|put) (\S+) into image (\d+), (.*): (\d+) bytes$/.exec(line);
  if (m) return `${m[1]} goes back whole (${m[4]} bytes) into image ${m[2]}, ${m[3]}.`;
  m = /^(?:would put|put) (\S+) into image (\d+), (.*): (\d+) of the (\d+) bytes its run holds; the rest stays as it was$/.exec(line);
  if (m) {
    return `${m[1]} is shorter than its place on the disk: its ${m[4]} bytes replace the first ` +
      `${m[4]} of ${m[5]} in image ${m[2]}; the rest stays as it was.`;
  }
  m = /^unchanged (\S+) in image (\d+), (.*): (\d+) bytes, as it holds them$/.exec(line);
  if (m) return `${m[1]} is unchanged.`;
  m = /^replaced (.+) \((.*), (\d+) bytes, clusters (.*)\)$/.exec(line);
  if (m) return `${m[1]} replaces the file of its name (${m[2]}, ${m[3]} bytes).`;
  m = /^added (.+) \((.*), (\d+) bytes, clusters (.*)\)$/.exec(line);
  if (m) return `${m[1]} is added to the disk (${m[2]}, ${m[3]} bytes).`;
  m = /^rewrote (.+) with its flag \((.*)\) cleared$/.exec(line);
  if (m) return `The ${m[1]}, which the image flags (${m[2]}), is written as a sector read well.`;
  m = /^(\S+) unchanged$/.exec(line);
  if (m) return `${m[1]} is unchanged.`;
  m = /^(\d+) other files? unchanged$/.exec(line);
  if (m) return m[1] === '1' ? 'One other file is unchanged.' : `${m[1]} other files are unchanged.`;
  return null;
}

async function showPut() {
  const { original, edited, index, rewriteFlagged } = putting;
  if (original === null || edited.length === 0) return;
  // Only the newest choice is shown: an answer to an older one is dropped.
  const asked = ++putting.asked;
  putResult.replaceChildren(element('p', { class: 'working' }, 'Looking at what would be put'));
  const copy = (file) => ({ ...file, bytes: file.bytes.slice() });
  const plan = await runPut(copy(original), edited.map(copy), true, index, rewriteFlagged);
  if (asked !== putting.asked) return;
  const lines = plan.out.split('\n').map(putSaid).filter(Boolean);
  const problems = [...plan.refused, ...plan.err.split('\n').filter((l) => l !== '')
    .map((l) => l.replace(/^d88(?:put|fs): /, ''))];
  const parts = [];
  // Where one kind of disk stands twice, the files go into the image they
  // came from: the visitor says which.
  if (plan.choices.length > 0) {
    const select = element('select', { id: 'put-image' },
      element('option', { value: '' }, 'Choose the disk image…'),
      ...plan.choices.map((choice) => element('option', { value: String(choice.index) },
        `Image ${choice.index}: ${(DISKS[choice.disk] ?? [choice.disk])[0]}`)));
    if (plan.into !== null) select.value = String(plan.into);
    select.addEventListener('change', () => {
      putting.index = select.value === '' ? null : Number(select.value);
      showPut();
    });
    parts.push(element('p', {}, element('label', { for: 'put-image' },
      `${original.name} holds one kind of disk more than once. Which disk image did the files ` +
      'come from? '), select));
    if (plan.into === null) {
      putResult.replaceChildren(...parts);
      return;
    }
  }
  if (plan.ignored.length > 0) {
    parts.push(element('p', {}, `Not files of these disks, and left out: ${plan.ignored.join(', ')}.`));
  }
  if (lines.length > 0) parts.push(element('ul', {}, lines.map((l) => element('li', {}, l))));
  // d88put writes nothing where no file differs: there is nothing to download.
  if (plan.status !== 0 && /(^|\n)d88(?:put|fs): nothing to put: every /.test(plan.err)) {
    parts.push(element('p', {}, 'Nothing changed: every file reads as the original holds it.'));
    putResult.replaceChildren(...parts);
    return;
  }
  if (plan.status !== 0) {
    parts.push(element('p', { class: 'problem' }, 'Nothing can be put back:'),
               element('ul', { class: 'problem' }, problems.map((p) => element('li', {}, p))));
    // The disk's own damage: the visitor may have it written over as normal.
    if (plan.flagged) {
      parts.push(element('button', { type: 'button', class: 'secondary', id: 'put-rewrite-flagged',
                                     onclick: () => {
                                       putting.rewriteFlagged = true;
                                       showPut();
                                     } },
                         'Put them all the same, rewriting that sector with its flag cleared'));
    }
    putResult.replaceChildren(...parts);
    return;
  }
  if (problems.length > 0) {
    parts.push(element('ul', { class: 'flagged' }, problems.map((p) => element('li', {}, p))));
  }
  const made = editedName(original.name);
  parts.push(element('button', { type: 'button', id: 'put-download',
                                 'aria-label': `Download ${newFile(made)} ${made}`,
                                 onclick: async () => {
                                   const done = await runPut(copy(original), edited.map(copy), false,
                                                             plan.into, rewriteFlagged);
                                   if (done.made !== null) download(made, done.made);
                                 } },
                     `Download ${newFile(made)}, ${made}`));
  putResult.replaceChildren(...parts);
}

// The way back, into the disk of a result: its original bytes, kept from
// the drop, and the section placed right after it.
function putInto(section, original) {
  putting.original = original;
  putting.index = null;
  putting.rewriteFlagged = false;
  putting.from = section;
  section.after(putSection);
  document.getElementById('original-name').textContent = shown(original.name);
  document.getElementById('choose-original').setAttribute('aria-label',
    `Choose the original D88 file (chosen: ${shown(original.name)})`);
  if (putting.edited.length === 0) putResult.replaceChildren();
  showPut();
  const next = document.getElementById('choose-edited');
  next.focus({ preventScroll: true });
  putSection.scrollIntoView({ block: 'start' });
}

async function readAll(files) {
  return Promise.all([...files].map(async (file) => ({
    name: file.name, bytes: new Uint8Array(await file.arrayBuffer()) })));
}

const originalInput = document.getElementById('put-original');
const editedInput = document.getElementById('put-files');
document.getElementById('choose-original').addEventListener('click', () => originalInput.click());
document.getElementById('choose-edited').addEventListener('click', () => editedInput.click());
originalInput.addEventListener('change', async () => {
  [putting.original] = await readAll(originalInput.files);
  putting.index = null;
  putting.rewriteFlagged = false;
  // A file of one's own belongs to no result.
  putHome();
  document.getElementById('original-name').textContent = shown(putting.original.name);
  document.getElementById('choose-original').setAttribute('aria-label',
    `Choose the original D88 file (chosen: ${shown(putting.original.name)})`);
  originalInput.value = '';
  showPut();
});
editedInput.addEventListener('change', async () => {
  putting.edited = await readAll(editedInput.files);
  putting.rewriteFlagged = false;
  const names = putting.edited.map((file) => shown(file.name)).join(', ');
  document.getElementById('edited-names').textContent = names;
  document.getElementById('choose-edited').setAttribute('aria-label',
    `Choose the edited files or a zip (chosen: ${names})`);
  editedInput.value = '';
  showPut();
});
