// The slots kept in the browser (IndexedDB), so a reload finds them again. One record per
// filled slot: its key, the name shown, and the bytes of the WAV file the slot holds. Beside
// them the kit's drum pattern, as the text brevik-cli render reads.
const DB_NAME = 'brevik';
const STORE = 'slots';
const KIT = 'kit';
const PATTERN = 'pattern';

function request(r) {
  return new Promise((resolve, reject) => {
    r.onsuccess = () => resolve(r.result);
    r.onerror = () => reject(r.error);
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

  // The pattern text kept last, or null before the first one.
  async pattern() {
    if (!this.db) return null;
    const text = await request(this.db.transaction(KIT).objectStore(KIT).get(PATTERN));
    return typeof text === 'string' ? text : null;
  }

  async putPattern(text) {
    if (!this.db) return;
    await request(this.db.transaction(KIT, 'readwrite').objectStore(KIT).put(text, PATTERN));
  }
}
