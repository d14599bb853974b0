// The page without the network: every file of the site is kept in one cache on the first
// visit, and the page is served from it from then on. `make web` writes the two lines below
// (scripts/stamp-site): the site's files with the SHA-256 of each, and a hash of them all that
// names the cache. A site whose files changed is a new service worker, whose cache replaces
// the old one once the page says so (offline.js): never under a page that is open.
const VERSION = 'unstamped';
const FILES = [];

const CACHE = `brevik-${VERSION}`;

// Every file of this version into a cache of its own, each checked against its hash: a
// deploy landing meanwhile makes a file differ, and the install fails (this worker is dropped,
// the last one stays and the next visit tries again) rather than keep a cache of two versions.
async function keepThisVersion() {
  const cache = await caches.open(CACHE);
  const index = FILES.find(([file]) => file === 'index.html');
  const entries = index ? [['./', index[1]], ...FILES] : FILES;
  // All of them or none. Past the browser's HTTP cache, which may still hold the files of the
  // last version.
  await cache.addAll(entries.map(([file, integrity]) => new Request(file, { cache: 'reload', integrity })));
  // The cache holds this version whole before the worker may take over.
  const kept = await cache.keys();
  if (kept.length !== entries.length) throw new Error(`the cache holds ${kept.length} of ${entries.length} files`);
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    try {
      await keepThisVersion();
    } catch (e) {
      await caches.delete(CACHE);
      throw e;
    }
    // The first version takes over at once; a later one waits for a page to ask (offline.js).
    const registration = self.registration;
    if (!registration.active) await self.skipWaiting();
  })());
});

self.addEventListener('message', (event) => {
  if (event.data === 'take-over') self.skipWaiting();
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith('brevik-') && name !== CACHE) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    const kept = await cache.match(request, { ignoreSearch: true }) ??
      (request.mode === 'navigate' ? await cache.match('./') : undefined);
    return kept ?? fetch(request);
  })());
});
