// The slots kept in the browser (IndexedDB), so a reload finds them again. One record per
// filled slot: its key, the name shown, and the bytes of the WAV file the slot holds.
const DB_NAME = 'brevik';
const STORE = 'slots';

function request(r) {
  return new Promise((resolve, reject) => {
    r.onsuccess = () => resolve(r.result);
    r.onerror = () => reject(r.error);
  });
}

export class SlotStore {
  static async open() {
    if (!('indexedDB' in globalThis)) return new SlotStore(null);
    const open = indexedDB.open(DB_NAME, 1);
    open.onupgradeneeded = () => open.result.createObjectStore(STORE, { keyPath: 'key' });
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

  async put(record) {
    if (!this.db) return;
    await request(this.db.transaction(STORE, 'readwrite').objectStore(STORE).put(record));
  }

  async remove(key) {
    if (!this.db) return;
    await request(this.db.transaction(STORE, 'readwrite').objectStore(STORE).delete(key));
  }

  async clear() {
    if (!this.db) return;
    await request(this.db.transaction(STORE, 'readwrite').objectStore(STORE).clear());
  }
}
