// Runs the page's jobs (job.js) in a worker of their own, one D88 file at a
// time, so that a container of 64 disks leaves the page responsive.
import createD88Module from 'd88web';
import { examine } from './job.js';

const modulePromise = createD88Module();

self.onmessage = async (event) => {
  const { id, name, bytes } = event.data;
  try {
    const result = examine(await modulePromise, name, new Uint8Array(bytes));
    self.postMessage({ id, result });
  } catch (error) {
    self.postMessage({ id, error: String(error && error.message ? error.message : error) });
  }
};
