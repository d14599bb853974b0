// The core on a thread of its own: sounds are converted, levels balanced, images built and opened
// here, so the page answers while the core works. A message { id, method, args } is answered with
// { id, result } or { id, error }; the bytes made are handed over, not copied.
// The page names its own core.js as the worker's name: the worker runs that very file, with the
// loader and module it names, never another version of them a deploy has put on the host
// meanwhile.
function coreModule() {
  const url = new URL(self.name || './core.js', self.location.href);
  if (url.origin !== self.location.origin) throw new Error('the core must come from this site');
  return url.href;
}

const loaded = import(coreModule()).then(async ({ Core, THREAD_JOBS }) =>
  ({ core: await Core.load(), jobs: THREAD_JOBS }));
loaded.then(() => self.postMessage({ ready: true }), (e) => {
  // The page's onerror runs the jobs there instead.
  setTimeout(() => { throw e; });
});

// The buffers of the typed arrays in a result, wherever the job put them.
function buffersOf(value, found = []) {
  if (ArrayBuffer.isView(value)) found.push(value.buffer);
  else if (Array.isArray(value)) for (const item of value) buffersOf(item, found);
  else if (value && typeof value === 'object') for (const item of Object.values(value)) buffersOf(item, found);
  return found;
}

self.onmessage = async ({ data: { id, method, args } }) => {
  try {
    const { core, jobs } = await loaded;
    const result = jobs[method](core, ...args);
    self.postMessage({ id, result }, [...new Set(buffersOf(result))]);
  } catch (e) {
    self.postMessage({ id, error: e?.message || String(e) });
  }
};
