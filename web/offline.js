// The page without the network: the service worker (sw.js) keeps every file of the site on
// the first visit and serves the page from them after. A new version of the site is kept
// beside the one in use and waits: the page offers "Reload now", and only that click lets it
// take over and reloads, so no tab is ever reloaded under the user. A tab whose version another
// tab's reload replaced offers the same. A page that cannot be kept offline says so.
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

// `before()`, awaited before the page reloads, keeps what the user has not kept yet.
export function keepOffline({ before = async () => {} } = {}) {
  const workers = navigator.serviceWorker;
  if (!workers) {
    tellNotOffline('this browser gives the page no service worker');
    return;
  }
  let registration = null;
  let asked = false;
  const reload = async () => {
    asked = true;
    document.getElementById('update-reload').disabled = true;
    await before();
    // A version waiting takes over first; the page reloads when it has.
    if (registration?.waiting && workers.controller) registration.waiting.postMessage('take-over');
    else reloadUpdated();
  };
  document.getElementById('update-reload').addEventListener('click', reload);
  const offer = () => { document.getElementById('update-news').hidden = false; };

  // The first visit's worker taking over is no new version; any after it is.
  let controlled = Boolean(workers.controller);
  workers.addEventListener('controllerchange', () => {
    if (!controlled) {
      controlled = true;
      return;
    }
    if (asked) reloadUpdated();
    else offer();
  });
  // A new version kept whole waits for the page; one that could not be kept whole is dropped.
  const watch = (worker) => {
    if (!worker) return;
    worker.addEventListener('statechange', () => {
      if (worker.state === 'installed' && workers.controller) offer();
      if (worker.state === 'redundant' && !registration.waiting && !registration.active) {
        tellNotOffline('the browser refused to keep it, or the site changed meanwhile; reload the ' +
          'page to try again');
      }
    });
  };
  workers.register('sw.js').then((r) => {
    registration = r;
    if (r.waiting && workers.controller) offer();
    watch(r.installing);
    r.addEventListener('updatefound', () => watch(r.installing));
  }, (e) => {
    console.warn('No offline use:', e);
    tellNotOffline(e?.message || String(e));
  });
}

// Said beside the update offer, where no other message replaces it.
function tellNotOffline(why) {
  const news = document.getElementById('offline-news');
  news.textContent = `This page cannot be kept for use without the network (${why}): it works ` +
    'while you are online.';
  news.hidden = false;
}
