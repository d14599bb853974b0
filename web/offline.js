// The page without the network: the service worker (sw.js) keeps every file of the site on
// the first visit and serves the page from them after. When a visit finds a new version of
// the site, its service worker takes over and the page reloads into it, saying so; a page in
// the middle of a job or playing is left alone and told that a reload brings the new version.
const UPDATED = 'brevik-updated';

// True once, on the load that follows an update.
export function updatedJustNow() {
  try {
    const updated = sessionStorage.getItem(UPDATED) !== null;
    sessionStorage.removeItem(UPDATED);
    return updated;
  } catch {
    return false;
  }
}

export function keepOffline({ idle, say }) {
  const workers = navigator.serviceWorker;
  if (!workers) return;
  // The first visit's worker taking over is no new version; any after it is.
  let controlled = Boolean(workers.controller);
  workers.addEventListener('controllerchange', () => {
    if (!controlled) {
      controlled = true;
      return;
    }
    if (idle()) {
      try { sessionStorage.setItem(UPDATED, '1'); } catch { /* told nothing then */ }
      window.location.reload();
    } else {
      say('A new version of the page is ready: reload the page to use it. Your slots are kept.');
    }
  });
  workers.register('sw.js').catch((e) => console.warn('No offline use:', e));
}
