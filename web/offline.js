// The page without the network: the service worker (sw.js) keeps every file of the site on
// the first visit and serves the page from them after. When a visit finds a new version of
// the site, its service worker takes over and the page reloads into it, saying so; a page in
// the middle of a job or playing is left alone and offers the reload instead.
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

function reloadUpdated() {
  try { sessionStorage.setItem(UPDATED, '1'); } catch { /* told nothing then */ }
  window.location.reload();
}

export function keepOffline({ idle }) {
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
      reloadUpdated();
      return;
    }
    const news = document.getElementById('update-news');
    document.getElementById('update-reload').addEventListener('click', reloadUpdated);
    news.hidden = false;
  });
  workers.register('sw.js').catch((e) => console.warn('No offline use:', e));
}
