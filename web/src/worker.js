// Runs the page's jobs (job.js) in a worker of their own, one D88 file at a
// time, so that a container of 64 disks leaves the page responsive.
import createD88Module from 'd88web';
import { examine, put, sample } from './job.js';

const modulePromise = createD88Module();

self.onmessage = async (event) => {
  const { id, name, bytes, modified, fat8 } = event.data;
  try {
    const module = await modulePromise;
    if (event.data.put) {
      const { original, edited, dryRun, index } = event.data.put;
      self.postMessage({ id, result: put(module, original, edited, dryRun, index) });
      return;
    }
    if (event.data.sampleOnly) {
      self.postMessage({ id, result: sample(module, fat8) });
      return;
    }
    // No bytes: the visitor asked for the sample.
    const given = bytes === null ? sample(module, fat8) : new Uint8Array(bytes);
    const result = examine(module, name, given, modified);
    self.postMessage({ id, result });
  } catch (error) {
    self.postMessage({ id, error: String(error && error.message ? error.message : error) });
  }
};
