// The slots kept in the browser (IndexedDB), so a reload finds them again: per filled slot its
// key, the name shown, and the bytes the slot holds (of a long file only its header and what
// the slot has room for, with the size of the whole file). The slots' records are kept together, in one record of the kit
// store: the browser keeps one record of 24 sounds in a third of the time it takes for 24
// records. A sound of more than BIG_BYTES (a converted sound kept whole, up to 3.75 MB) has a
// record of its own in the slot store instead, so that changing another slot does not write
// it again; so have the slots an earlier version of the page kept. Beside them the kit's drum
// pattern, as the text brevik-cli render reads, and after a kit balance the sounds the slots
// held before it, so that the balance can be undone, the encoding the image is built with, and
// the user's settings (settings.js).
const DB_NAME = 'brevik';
const STORE = 'slots';
const KIT = 'kit';
const SLOTS = 'slots';
const PATTERN = 'pattern';
const BALANCE = 'balance';
const ENCODING = 'encoding';
const SETTINGS = 'settings';
const BIG_BYTES = 256 * 1024;

function request(r) {
  return new Promise((resolve, reject) => {
    r.onsuccess = () => resolve(r.result);
    r.onerror = () => reject(r.error);
  });
}

// What one read of `store` gives, settled on the transaction as a write is: a transaction the
// browser aborts ends the wait too, with its error.
function read(db, store, work) {
  return new Promise((resolve, reject) => {
    const tx = db.transaction(store);
    let result;
    tx.oncomplete = () => resolve(result);
    tx.onabort = () => reject(tx.error ?? new Error('The browser did not read the slots.'));
    tx.onerror = () => reject(tx.error);
    try {
      const r = work(tx.objectStore(store));
      r.onsuccess = () => { result = r.result; };
    } catch (e) {
      reject(e);
    }
  });
}

// Every request is made: the browser commits as soon as they are done, without waiting for
// the page to hear of each.
function commitNow(tx) {
  tx.commit?.();
}

// Puts `records` into `store` of `tx`, then commits. Copying a record into the request takes
// the page time (about a millisecond per 20 KiB); past 15 ms the rest is put once the browser
// has the last, so the page answers in between.
function putAll(tx, store, records, from = 0) {
  const started = performance.now();
  for (let n = from; n < records.length;) {
    const request = store.put(records[n++]);
    if (n < records.length && performance.now() - started > 15) {
      request.onsuccess = () => putAll(tx, store, records, n);
      return;
    }
  }
  commitNow(tx);
}

// Runs `work` on one transaction over `names` and settles when the browser has committed it
// (or refused it): a change is only told as kept once it is. `work` makes its requests and
// then commits (commitNow, putAll).
function transact(db, names, work) {
  return new Promise((resolve, reject) => {
    const tx = db.transaction(names, 'readwrite');
    tx.oncomplete = () => resolve();
    tx.onabort = () => reject(tx.error ?? new Error('The browser did not keep the change.'));
    tx.onerror = () => reject(tx.error);
    try {
      work(tx);
    } catch (e) {
      tx.abort();
      reject(e);
    }
  });
}

// Why the browser refused a change, as the user is told it.
export function storageReason(e) {
  return e?.name === 'QuotaExceededError' ? 'this browser has no room left for the page'
    : (e?.message || String(e));
}

// Every tab of the page shares the one store: a tab that changes it tells the others on this
// channel once the change is kept ('slots', 'pattern' or 'settings'), and they read it again,
// so each shows what the store holds and none works on what another has changed.
const CHANNEL = 'brevik-slots';
// The version of the store this page reads and writes. Version 2 added the pattern; the slots
// of version 1 stay as they were.
const VERSION = 2;

// The browser closed the connection under the page (its data cleared, say): what a transaction
// then throws.
function connectionGone(e) {
  return e?.name === 'InvalidStateError';
}

// Opens the store at `version`; `blocked()` is called while a tab of an older version keeps it
// open, and the open waits for that tab.
async function openDb(version, blocked) {
  const open = indexedDB.open(DB_NAME, version);
  open.onupgradeneeded = () => {
    const db = open.result;
    if (!db.objectStoreNames.contains(STORE)) db.createObjectStore(STORE, { keyPath: 'key' });
    if (!db.objectStoreNames.contains(KIT)) db.createObjectStore(KIT);
  };
  open.onblocked = () => blocked?.();
  return request(open);
}

export class SlotStore {
  // `news` hears what befalls the store ({ blocked }, { versionchange }, { reopened },
  // { lost: why }), for the page to say.
  static async open(news = () => {}, version = VERSION) {
    // Storage may be off (a browser setting, a private window of some browsers): opening then
    // throws or fails, and the page works without keeping anything.
    try {
      if (!('indexedDB' in globalThis)) return new SlotStore(null);
      const db = await openDb(version, () => news({ blocked: true }));
      return new SlotStore(db, news, version);
    } catch {
      return new SlotStore(null);
    }
  }

  constructor(db, news = () => {}, version = VERSION) {
    this.news = news;
    this.version = version;
    // Why this tab keeps nothing any more (told with every change refused), or null.
    this.gone = null;
    // What to keep again in a store that was emptied under the page: () => ({ put, balance,
    // encoding, pattern, settings }).
    this.shown = null;
    this.reopened = false;
    this.attach(db);
    this.channel = db && 'BroadcastChannel' in globalThis ? new BroadcastChannel(CHANNEL) : null;
  }

  attach(db) {
    this.db = db;
    if (!db) return;
    // A newer version of the page in another tab needs the store: this tab lets go of it, so
    // that tab starts, and says so.
    db.onversionchange = () => {
      db.close();
      this.db = null;
      this.gone = 'this tab let go of what it keeps for a newer version of the page in another ' +
        'tab: reload this tab';
      this.news({ versionchange: true });
    };
  }

  get persistent() { return this.db !== null || this.gone !== null; }

  // Calls `changed(what)` whenever another tab has kept a change: 'slots', 'pattern' or
  // 'settings'.
  onOtherChange(changed) {
    // A tab that let go of the store shows what it showed, and no other tab's changes.
    if (this.channel) this.channel.onmessage = (e) => { if (this.db) changed(e.data); };
  }

  // Runs `work(db)` (a write); a connection the browser closed under the page is opened again
  // once, what the page shows kept in it again, and the work done there.
  async write(work) {
    if (this.gone) throw new Error(this.gone);
    if (!this.db) return;
    try {
      await work(this.db);
    } catch (e) {
      if (!connectionGone(e) || this.reopened) throw e;
      await this.reopen();
      await work(this.db);
    }
  }

  async reopen() {
    this.reopened = true;
    this.db = null;
    try {
      this.attach(await openDb(this.version));
      const shown = this.shown?.();
      if (shown) {
        await this.change({ put: shown.put, balance: shown.balance ?? null, encoding: shown.encoding });
        if (shown.pattern) await this.putPattern(shown.pattern);
        if (shown.settings) await this.putSettings(shown.settings);
      }
    } catch (e) {
      this.db = null;
      this.gone = "this browser's data for the page was cleared and cannot be opened again: " +
        'reload the page';
      this.news({ lost: e?.message || String(e) });
      throw new Error(this.gone);
    }
    this.news({ reopened: true });
  }

  // The slot records: [{ key, name, bytes, size (only for bytes that start a longer file) }].
  async all() {
    if (!this.db) return [];
    return new Promise((resolve, reject) => {
      const tx = this.db.transaction([STORE, KIT]);
      let together;
      let alone;
      tx.oncomplete = () => resolve([...Object.values(together ?? {}), ...alone]);
      tx.onabort = () => reject(tx.error ?? new Error('The browser did not read the slots.'));
      tx.onerror = () => reject(tx.error);
      tx.objectStore(KIT).get(SLOTS).onsuccess = (e) => { together = e.target.result; };
      tx.objectStore(STORE).getAll().onsuccess = (e) => { alone = e.target.result; };
    });
  }

  // One change of the slots, all of it kept or none: `put` slot records, the keys to
  // `remove`, the balance record to keep (null: none any more; left out: as it is), and the
  // encoding's name (left out: as it is). Settles once the browser has kept it, and only then
  // tells the other tabs. The slots kept together are read and written back in the one
  // transaction, so a change another tab keeps meanwhile is never lost.
  async change({ put = [], remove = [], balance, encoding }) {
    await this.write((db) => transact(db, [STORE, KIT], (tx) => {
      const slots = tx.objectStore(STORE);
      const kit = tx.objectStore(KIT);
      let together;
      let aloneKeys;
      const write = () => {
        if (together === undefined || aloneKeys === undefined) return;
        const held = { ...(together ?? {}) };
        const alone = new Set(aloneKeys);
        const gone = (key) => {
          delete held[key];
          if (alone.has(key)) slots.delete(key);
        };
        for (const key of remove) gone(key);
        const big = [];
        for (const record of put) {
          gone(record.key);
          if (record.bytes.length > BIG_BYTES) big.push(record);
          else held[record.key] = record;
        }
        kit.put(held, SLOTS);
        if (balance === null) kit.delete(BALANCE);
        else if (balance !== undefined) kit.put(balance, BALANCE);
        if (encoding !== undefined) kit.put(encoding, ENCODING);
        putAll(tx, slots, big);
      };
      kit.get(SLOTS).onsuccess = (e) => { together = e.target.result ?? null; write(); };
      slots.getAllKeys().onsuccess = (e) => { aloneKeys = e.target.result; write(); };
    }));
    this.channel?.postMessage('slots');
  }

  // The name of the encoding kept last, or null before the first one is chosen.
  async encoding() {
    if (!this.db) return null;
    const name = await read(this.db, KIT, (kit) => kit.get(ENCODING));
    return typeof name === 'string' ? name : null;
  }

  // The pattern text kept last, or null before the first one.
  async pattern() {
    if (!this.db) return null;
    const text = await read(this.db, KIT, (kit) => kit.get(PATTERN));
    return typeof text === 'string' ? text : null;
  }

  // Keeps the pattern text, and then tells the other tabs.
  async putPattern(text) {
    await this.putKit(PATTERN, text);
    this.channel?.postMessage('pattern');
  }

  // The settings kept last (see settings.js), or null.
  async settings() {
    if (!this.db) return null;
    const settings = await read(this.db, KIT, (kit) => kit.get(SETTINGS));
    return settings && typeof settings === 'object' ? settings : null;
  }

  async putSettings(settings) {
    await this.putKit(SETTINGS, settings);
    this.channel?.postMessage('settings');
  }

  async putKit(key, value) {
    await this.write((db) => transact(db, [KIT], (tx) => {
      tx.objectStore(KIT).put(value, key);
      commitNow(tx);
    }));
  }

  // The last kit balance that can still be undone ({ targetLufs, slots, originals }, see
  // app.js), or null.
  async balance() {
    if (!this.db) return null;
    const record = await read(this.db, KIT, (kit) => kit.get(BALANCE));
    return record && typeof record === 'object' && record.originals ? record : null;
  }
}
