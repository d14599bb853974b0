// The slots kept in the browser (IndexedDB), so a reload finds them again. One record per
// filled slot: its key, the name shown, and the bytes of the WAV file the slot holds. Beside
// them the kit's drum pattern, as the text brevik-cli render reads, and after a kit balance
// the sounds the slots held before it, so that the balance can be undone.
const DB_NAME = 'brevik';
const STORE = 'slots';
const KIT = 'kit';
const PATTERN = 'pattern';
const BALANCE = 'balance';

function request(r) {
  return new Promise((resolve, reject) => {
    r.onsuccess = () => resolve(r.result);
    r.onerror = () => reject(r.error);
  });
}

// Runs `work` on one transaction over `names` and settles when the browser has committed it
// (or refused it): a change is only told as kept once it is.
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

export class SlotStore {
  static async open() {
    if (!('indexedDB' in globalThis)) return new SlotStore(null);
    // Version 2 added the pattern; the slots of version 1 stay as they were.
    const open = indexedDB.open(DB_NAME, 2);
    open.onupgradeneeded = () => {
      const db = open.result;
      if (!db.objectStoreNames.contains(STORE)) db.createObjectStore(STORE, { keyPath: 'key' });
      if (!db.objectStoreNames.contains(KIT)) db.createObjectStore(KIT);
    };
    try {
      return new SlotStore(await request(open));
    } catch {
      return new SlotStore(null);  // private windows may refuse storage: the page still works
    }
  }

  constructor(db) { this.db = db; }

  get persistent() { return this.db !== null; }

  async all() {
    if (!this.db) return [];
    return request(this.db.transaction(STORE).objectStore(STORE).getAll());
  }

  // One change of the slots, all of it kept or none: `put` slot records, the keys to
  // `remove`, `clear` every slot first, and the balance record to keep (null: none any more;
  // left out: as it is).
  async change({ put = [], remove = [], clear = false, balance }) {
    if (!this.db) return;
    await transact(this.db, [STORE, KIT], (tx) => {
      const slots = tx.objectStore(STORE);
      if (clear) slots.clear();
      for (const key of remove) slots.delete(key);
      for (const record of put) slots.put(record);
      if (balance === null) tx.objectStore(KIT).delete(BALANCE);
      else if (balance !== undefined) tx.objectStore(KIT).put(balance, BALANCE);
    });
  }

  async put(record) { await this.change({ put: [record] }); }

  async remove(key) { await this.change({ remove: [key] }); }

  async clear() { await this.change({ clear: true, balance: null }); }

  // The pattern text kept last, or null before the first one.
  async pattern() {
    if (!this.db) return null;
    const text = await request(this.db.transaction(KIT).objectStore(KIT).get(PATTERN));
    return typeof text === 'string' ? text : null;
  }

  async putPattern(text) {
    if (!this.db) return;
    await transact(this.db, [KIT], (tx) => tx.objectStore(KIT).put(text, PATTERN));
  }

  // The last kit balance that can still be undone ({ targetLufs, slots, originals }, see
  // app.js), or null.
  async balance() {
    if (!this.db) return null;
    const record = await request(this.db.transaction(KIT).objectStore(KIT).get(BALANCE));
    return record && typeof record === 'object' && record.originals ? record : null;
  }
}
