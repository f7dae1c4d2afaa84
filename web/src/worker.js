// Runs the page's jobs (job.js) in a worker of their own, one disk image at
// a time, so that a container of 64 disks leaves the page responsive.
import createD88Module from 'd88web';
import { convert, examine, put, remove, sample } from './job.js';

const modulePromise = createD88Module();

self.onmessage = async (event) => {
  const { id, name, bytes, modified, kind, system } = event.data;
  try {
    const module = await modulePromise;
    if (event.data.put) {
      const { original, edited, dryRun, index, rewriteFlagged } = event.data.put;
      self.postMessage({ id, result: put(module, original, edited, dryRun, index, rewriteFlagged) });
      return;
    }
    if (event.data.remove) {
      const { original, name: file, index } = event.data.remove;
      self.postMessage({ id, result: remove(module, original, file, index) });
      return;
    }
    if (event.data.convert) {
      const { original, to, lossy, index } = event.data.convert;
      self.postMessage({ id, result: convert(module, original, to, lossy, index) });
      return;
    }
    if (event.data.sampleOnly) {
      self.postMessage({ id, result: sample(module, kind) });
      return;
    }
    // No bytes: the visitor asked for the sample.
    const given = bytes === null ? sample(module, kind) : new Uint8Array(bytes);
    const result = examine(module, name, given, modified, system);
    // The page keeps the original's bytes, to put into it or remove from it
    // without asking for the file again.
    result.original = given;
    const whole = given.byteOffset === 0 && given.byteLength === given.buffer.byteLength;
    self.postMessage({ id, result }, whole ? [given.buffer] : []);
  } catch (error) {
    self.postMessage({ id, error: String(error && error.message ? error.message : error) });
  }
};
