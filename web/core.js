// The core, compiled to WebAssembly: every byte of an image is decided there, exactly as in
// brevik-cli and the desktop program. Files live on the module's in-memory file system.
import createBrevik from './brevik.js';

export const SLOT_DIR = '/slots';
const SCRATCH_DIRS = ['/slots', '/incoming', '/out', '/images', '/join'];

export class Core {
  static async load() {
    const module = await createBrevik();
    for (const dir of SCRATCH_DIRS) module.FS.mkdir(dir);
    return new Core(module);
  }

  constructor(module) {
    this.module = module;
    this.FS = module.FS;
    this.slots = this.call('brevik_slot_table', [], []);
  }

  // An entry point that answers with JSON; {ok:false, error} is thrown as an Error.
  call(name, types, args) {
    const text = this.module.ccall(name, 'string', types, args);
    const reply = JSON.parse(text);
    if (reply && reply.ok === false) throw new Error(reply.error);
    return reply;
  }

  writeFile(path, bytes) { this.FS.writeFile(path, bytes); }
  readFile(path) { return this.FS.readFile(path); }
  removeFile(path) {
    try { this.FS.unlink(path); } catch { /* already gone */ }
  }
  removeTree(path) {
    let entries;
    try { entries = this.FS.readdir(path); } catch { return; }
    for (const name of entries) {
      if (name === '.' || name === '..') continue;
      const child = `${path}/${name}`;
      if (this.FS.isDir(this.FS.stat(child).mode)) this.removeTree(child);
      else this.FS.unlink(child);
    }
    this.FS.rmdir(path);
  }

  slotPath(index) { return `${SLOT_DIR}/${this.slots[index].key}.wav`; }

  // True when the file goes into the slot byte for byte: 16-bit mono PCM WAV at 31250 Hz.
  isSlotSound(index, path) {
    return this.module.ccall('brevik_is_slot_sound', 'number', ['number', 'string'], [index, path]) === 1;
  }

  analyze(index, path) {
    return this.call('brevik_analyze_slot', ['number', 'string'], [index, path]);
  }

  // Floats at 31250 Hz, mono, full scale 1.0 -> a slot sound at wavPath.
  prepare(mono, options, fitSlot, wavPath) {
    const bytes = mono.length * 4;
    const pointer = this.module._malloc(Math.max(bytes, 4));
    if (!pointer) throw new Error('not enough memory for the sound');
    try {
      this.module.HEAPF32.set(mono, pointer >> 2);
      return this.call('brevik_prepare',
        ['number', 'number', 'number', 'number', 'number', 'string'],
        [pointer, mono.length, options.normalize ? 1 : 0, options.normalizeDbfs,
          options.fit ? fitSlot : -1, wavPath]);
    } finally {
      this.module._free(pointer);
    }
  }

  heard(index, soundPath, wavPath) {
    this.call('brevik_write_heard', ['number', 'string', 'string'], [index, soundPath, wavPath]);
    return this.readFile(wavPath);
  }

  // The image of the 24 slot files (paths in screen order, '' for an empty slot).
  build(paths) {
    const imagePath = '/out/image.bin';
    const reply = this.call('brevik_build_image', ['string', 'string'], [imagePath, paths.join('\n')]);
    const image = this.readFile(imagePath);
    this.removeFile(imagePath);
    return { image, failed: reply.failed };
  }

  judge(path) { return this.call('brevik_judge_image', ['string'], [path]).kind; }

  // The sounds of an image (bank 1..4 of a 27C160 image, 0 for a 27C400 image): per slot in
  // screen order the bytes of its WAV file, or null for a silent slot.
  extract(imagePath, bank) {
    const folder = '/extract';
    this.removeTree(folder);
    const reply = this.call('brevik_extract_image', ['string', 'string', 'number'],
      [imagePath, folder, bank]);
    const sounds = reply.paths.map((p) => (p ? this.readFile(p) : null));
    this.removeTree(folder);
    return { sounds, approximated: reply.approximated, foreignHeaderWords: reply.foreignHeaderWords };
  }

  join(bankPaths) {
    const out = '/out/27C160.bin';
    this.call('brevik_join_images', ['string', 'string'], [out, bankPaths.join('\n')]);
    const image = this.readFile(out);
    this.removeFile(out);
    return image;
  }
}
