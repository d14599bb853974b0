// The core on a thread of its own: sounds are converted, levels balanced, images built and opened
// here, so the page answers while the core works. A message { id, method, args } is answered with
// { id, result } or { id, error }; the bytes made are handed over, not copied.
import { Core, THREAD_JOBS } from './core.js';

const loaded = Core.load();
loaded.then(() => self.postMessage({ ready: true }), () => {});

// The buffers of the typed arrays in a result, wherever the job put them.
function buffersOf(value, found = []) {
  if (ArrayBuffer.isView(value)) found.push(value.buffer);
  else if (Array.isArray(value)) for (const item of value) buffersOf(item, found);
  else if (value && typeof value === 'object') for (const item of Object.values(value)) buffersOf(item, found);
  return found;
}

self.onmessage = async ({ data: { id, method, args } }) => {
  try {
    const result = THREAD_JOBS[method](await loaded, ...args);
    self.postMessage({ id, result }, [...new Set(buffersOf(result))]);
  } catch (e) {
    self.postMessage({ id, error: e?.message || String(e) });
  }
};
