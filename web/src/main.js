// The page: takes D88 files, has the worker run d88info and d88cut on each,
// and shows what they say, with the files d88cut wrote to take away.
/* global WORKER_SOURCE */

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

function run(name, bytes) {
  return new Promise((resolve, reject) => {
    const id = nextId++;
    pending.set(id, { resolve, reject });
    worker.postMessage({ id, name, bytes }, [bytes]);
  });
}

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
    if (child !== null && child !== undefined) {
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

const DISKS = {
  system: 'the system disk (Disk A)',
  excite: 'the Excite disk (Disk B)',
  user: 'a user disk',
  unknown: 'no known disk',
  none: 'no ID sector could be read',
};

// Where a run stopped, named as the commands name a sector ("where").
function where(stop) {
  return stop.where + (stop.held === 0 ? ' missing' : ` holds ${stop.held} bytes`);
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

function fileRow(file) {
  let verdict = file.verdict;
  if (file.verdict === 'short') verdict += `, stops at ${where(file.stop)}`;
  if (file.verdict === 'skipped') verdict += `: ${where(file.stop)}; d88cut writes nothing`;
  const flagged = flaggedRanges(file.flagged);
  return element('tr', {},
    element('td', {}, file.name),
    element('td', { class: `verdict-${file.verdict}` }, verdict),
    element('td', { class: 'number' }, String(file.bytes)),
    element('td', { class: 'number' }, String(file.size)),
    element('td', { class: flagged ? 'flagged' : '' }, flagged || '—'));
}

function problems(list) {
  if (list.length === 0) return null;
  return element('ul', { class: 'problem' }, list.map((p) => element('li', {}, p)));
}

function imageReport(image) {
  const name = image.name === '' ? '(no name)' : ['“', isolated(image.name), '”'];
  const disk = DISKS[image.disk] ?? image.disk;
  const flaggedTracks = image.tracks.filter((t) => t.flagged > 0);
  return element('section', { class: 'image' },
    element('h4', {}, `Image ${image.index}: `, name, `, ${disk}`),
    element('p', {}, `${image.size} bytes at offset ${image.offset}, media 0x` +
      image.media.toString(16).toUpperCase().padStart(2, '0') +
      `, ${image.tracks.length} tracks` + (image.write_protected ? ', write-protected' : '') +
      (flaggedTracks.length > 0
        ? `, flagged sectors on ${flaggedTracks.length} track${flaggedTracks.length > 1 ? 's' : ''}`
        : '')),
    problems(image.problems),
    image.files.length === 0 ? null : element('div', { class: 'table' }, element('table', {},
      element('thead', {}, element('tr', {},
        ['File', 'Verdict', 'Bytes cut', 'Size', 'Flagged sectors'].map((h) =>
          element('th', { scope: 'col' }, h)))),
      element('tbody', {}, image.files.map(fileRow)))));
}

function report(info) {
  const file = info.files[0];
  if (file.error !== null) {
    return [element('p', { class: 'problem' }, `This file cannot be read: ${file.error}.`)];
  }
  const parts = [];
  if (file.images.length === 0) {
    parts.push(element('p', { class: 'problem' },
      'This is not a D88 disk image: no image could be found in it.'));
  } else {
    parts.push(element('p', {}, `${file.images.length} image${file.images.length > 1 ? 's' : ''}` +
      (file.more_images ? ' (more follow; only the first 64 are read)' : '') + '.'));
  }
  parts.push(problems(file.problems));
  parts.push(...file.images.map(imageReport));
  return parts;
}

function cutSection(result, stem) {
  const lines = shiftJis.decode(result.cutOut);
  const messages = shiftJis.decode(result.cutErr);
  const status = {
    0: 'every file holds all that the image holds for it',
    1: 'the image could not be opened',
    2: 'not everything the image holds could be written',
  }[result.cutStatus] ?? `status ${result.cutStatus}`;
  const list = element('ul', { class: 'files' }, result.files.map((file) =>
    element('li', {},
      element('button', { class: 'secondary', type: 'button',
                          onclick: () => download(file.name, file.bytes) },
              `Download ${file.name}`),
      ` ${file.bytes.length} bytes`)));
  return element('section', { class: 'cut' },
    element('h3', {}, 'What d88cut does'),
    element('p', {}, `Exit status ${result.cutStatus}: ${status}.`),
    lines === '' ? element('p', {}, 'd88cut prints nothing for this file: it recognises no image.')
                 : element('pre', { class: 'lines', lang: 'ja' }, lines),
    messages === '' ? null : element('pre', { class: 'messages problem', lang: 'ja' }, messages),
    result.files.length === 0 ? element('p', {}, 'd88cut writes no file.') : [
      element('p', {}, `d88cut writes ${result.files.length} file${result.files.length > 1 ? 's' : ''}:`),
      element('button', { type: 'button', class: 'zip',
                          onclick: () => download(`${stem}.zip`, result.zip, 'application/zip') },
              `Download all as ${stem}.zip`),
      list,
    ]);
}

function showResult(result) {
  const stem = result.name.replace(/\.[^.]*$/, '') || 'd88cut';
  const section = element('section', { class: 'result', 'aria-label': shown(result.name) },
    element('h2', {}, isolated(result.name)));
  let info = null;
  try {
    info = JSON.parse(result.info);
  } catch {
    section.append(element('p', { class: 'problem' }, `d88info said nothing readable. ${result.infoErrors}`));
  }
  if (info !== null) {
    section.append(element('h3', {}, 'What the file holds'), ...report(info).filter(Boolean));
  }
  section.append(cutSection(result, stem));
  document.getElementById('results').prepend(section);
}

const status = document.getElementById('status');

async function take(files) {
  for (const file of files) {
    status.textContent = `Working on ${shown(file.name)}`;
    status.classList.add('working');
    try {
      const bytes = await file.arrayBuffer();
      showResult(await run(file.name, bytes));
      status.textContent = `Done: ${shown(file.name)}.`;
    } catch (error) {
      status.textContent = `${shown(file.name)} could not be read: ${error.message}`;
    }
    status.classList.remove('working');
  }
}

const input = document.getElementById('files');
input.addEventListener('change', () => {
  take([...input.files]);
  input.value = '';
});

const drop = document.getElementById('drop');
drop.addEventListener('dragover', (event) => {
  event.preventDefault();
  drop.classList.add('over');
});
drop.addEventListener('dragleave', () => drop.classList.remove('over'));
drop.addEventListener('drop', (event) => {
  event.preventDefault();
  drop.classList.remove('over');
  take([...event.dataTransfer.files]);
});
