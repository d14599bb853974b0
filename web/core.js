// The core, compiled to WebAssembly: every byte of an image is decided there, exactly as in
// brevik-cli and the desktop program. The page hands it the bytes of its files straight from
// the browser and takes back the bytes it makes; nothing goes through files.
import createBrevik from './brevik.js';
import { mixToMono } from './sound.js';

export class Core {
  static async load() {
    return new Core(await createBrevik());
  }

  constructor(module) {
    this.module = module;
    const table = this.call('brevik_slot_table', [], []);
    this.slots = table.slots;
    // The lowest peak level Normalise takes, as the desktop program and brevik-cli take it.
    this.lowestNormalizeDbfs = table.lowestNormalizeDbfs;
    // The largest pitch change either way, in semitones.
    this.maxPitchSemitones = table.maxPitchSemitones;
    // The longest sound a preparation gives, in samples at 31250 Hz, as brevik-cli's.
    this.maxPreparedSamples = table.maxPreparedSamples;
    // The lowest loudness target of a kit balance (LUFS), the loudness below which a sound
    // counts as silence to it (LUFS), the peak no balanced sound passes (dBFS) and the most
    // its peak limiter may take (dB).
    this.lowestBalanceTarget = table.lowestBalanceTarget;
    this.silenceFloorLufs = table.silenceFloorLufs;
    this.balancePeakDbfs = table.balancePeakDbfs;
    this.maxBalanceLimitDb = table.maxBalanceLimitDb;
    // The tempo and bar ranges of the kit's rendering.
    this.kit = table.kit;
    // The encoders' names ('original', 'nearest'), as brevik-cli build --encoding takes them.
    this.encodings = table.encodings;
    this.defaultEncoding = table.defaultEncoding;
  }

  // An entry point that answers with JSON; {ok:false, error} is thrown as an Error.
  call(name, types, args) {
    const text = this.module.ccall(name, 'string', types, args);
    const reply = JSON.parse(text);
    if (reply && reply.ok === false) throw new Error(reply.error);
    return reply;
  }

  // Runs work with each typed array copied into the module's memory (null stays a null
  // pointer), and frees them after.
  withBytes(arrays, work) {
    const pointers = [];
    try {
      for (const bytes of arrays) {
        if (!bytes) {
          pointers.push(0);
          continue;
        }
        const pointer = this.module._malloc(Math.max(bytes.length, 1));
        if (!pointer) throw new Error('not enough memory for the sound');
        pointers.push(pointer);
        this.module.HEAPU8.set(bytes, pointer);
      }
      return work(pointers);
    } finally {
      for (const pointer of pointers) if (pointer) this.module._free(pointer);
    }
  }

  // 32-bit numbers in the module's memory for the length of work, as a pointer.
  withWords(words, work) {
    const pointer = this.module._malloc(Math.max(words.length, 1) * 4);
    if (!pointer) throw new Error('not enough memory');
    try {
      this.module.HEAPU32.set(words, pointer >> 2);
      return work(pointer);
    } finally {
      this.module._free(pointer);
    }
  }

  // Doubles in the module's memory for the length of work, as a pointer (malloc's blocks are
  // aligned for them).
  withDoubles(numbers, work) {
    const pointer = this.module._malloc(Math.max(numbers.length, 1) * 8);
    if (!pointer) throw new Error('not enough memory');
    try {
      this.module.HEAPF64.set(numbers, pointer >> 3);
      return work(pointer);
    } finally {
      this.module._free(pointer);
    }
  }

  // The bytes the last call made, copied out of the module's memory.
  takeBytes() {
    const pointer = this.module.ccall('brevik_bytes', 'number', [], []);
    const size = this.module.ccall('brevik_bytes_size', 'number', [], []);
    const bytes = this.module.HEAPU8.slice(pointer, pointer + size);
    this.module.ccall('brevik_bytes_release', null, [], []);
    return bytes;
  }

  // True when the file goes into the slot byte for byte, as the desktop program decides it.
  isSlotSound(index, bytes, name) {
    return this.withBytes([bytes], ([p]) => this.module.ccall('brevik_is_slot_sound', 'number',
      ['number', 'number', 'number', 'string'], [index, p, bytes.length, name])) === 1;
  }

  // What the slot holds of a sound, as `encoding` plays it (see brevik_analyze_slot); the
  // bytes are the start of a file of wholeSize bytes (a file kept only as far as its slot
  // reaches), or all of it.
  analyze(index, bytes, name, encoding, wholeSize = bytes.length) {
    return this.withBytes([bytes], ([p]) => this.call('brevik_analyze_slot',
      ['number', 'number', 'number', 'number', 'string', 'string'],
      [index, p, bytes.length, wholeSize, name, encoding]));
  }

  // Floats at 31250 Hz, mono, full scale 1.0 -> the bytes of a slot sound.
  prepare(mono, options, fitSlot) {
    const pointer = this.module._malloc(Math.max(mono.length * 4, 4));
    if (!pointer) throw new Error('not enough memory for the sound');
    try {
      this.module.HEAPF32.set(mono, pointer >> 2);
      this.call('brevik_prepare', ['number', 'number', 'number', 'number', 'number'],
        [pointer, mono.length, options.normalize ? 1 : 0, options.normalizeDbfs,
          options.fit ? fitSlot : -1]);
    } finally {
      this.module._free(pointer);
    }
    return this.takeBytes();
  }

  // How many times faster a sound pitched by `semitones` plays (its length is divided by it);
  // a change out of range (or no number) throws, naming the range.
  pitchFactor(semitones) {
    return this.call('brevik_pitch', ['number'], [semitones]).factor;
  }

  // How long a sound file plays, judged from windows of it ([{ at, bytes }]) before anything
  // is decoded: { kind: 'known', format, seconds }, { kind: 'unknown' }, or { kind: 'needs',
  // at, bytes }: the bytes to read too before asking again (see duration.js).
  soundDuration(windows, fileSize) {
    return this.withBytes(windows.map((w) => w.bytes), (pointers) =>
      this.withWords(pointers, (p) =>
        this.withDoubles(windows.map((w) => w.at), (ats) =>
          this.withWords(windows.map((w) => w.bytes.length), (sizes) =>
            this.call('brevik_sound_duration', ['number', 'number', 'number', 'number', 'number'],
              [p, ats, sizes, windows.length, fileSize])))));
  }

  // True for a file in the form of a prepared sound: a kit balance takes it as it is.
  isPreparedForm(bytes) {
    return this.withBytes([bytes], ([p]) => this.module.ccall('brevik_is_prepared_form', 'number',
      ['number', 'number'], [p, bytes.length])) === 1;
  }

  // The 24 slot sounds (bytes in screen order, each in the prepared form; null for an empty
  // slot) made equally loud, as brevik-cli balance makes them: to targetLufs, or with null to
  // the highest loudness every sound can reach, peaks limited by up to limitDb (as --limit).
  // { targetLufs, sounds, reached, lowest, highest, spread, slots: [{ slot, bytes, before,
  // gainDb, after, limitingDb, limited, silent }] } for the slots with a sound; a silent
  // sound's loudness is null, and one below silenceFloorLufs is silent too, kept as it is.
  // sounds, reached, lowest, highest and spread are over the sounds that are not silent: how
  // many, how many reached the target, the quietest and loudest after, and the spread between
  // the two as shown to tenths.
  balance(sounds, targetLufs, limitDb = 0) {
    const reply = this.withSounds(sounds, (p, sizes) =>
      this.call('brevik_balance', ['number', 'number', 'number', 'number', 'number'],
        [p, sizes, targetLufs === null ? 0 : 1, targetLufs ?? 0, limitDb]));
    const files = this.takeBytes();
    let at = 0;
    const slots = reply.slots.map(({ size, ...figures }) => {
      const bytes = files.slice(at, at + size);
      at += size;
      return { ...figures, bytes };
    });
    const { sounds: count, reached, lowest, highest, spread } = reply;
    return { targetLufs: reply.targetLufs, sounds: count, reached, lowest, highest, spread, slots };
  }

  // The WAV file of what the machine plays for the slot with `encoding`.
  heard(index, bytes, name, encoding) {
    this.withBytes([bytes], ([p]) => this.call('brevik_heard',
      ['number', 'number', 'number', 'string', 'string'], [index, p, bytes.length, name, encoding]));
    return this.takeBytes();
  }

  // Runs work with the 24 slot sounds (bytes in screen order, null for an empty slot) in the
  // module's memory, as a pointer to their pointers and one to their sizes.
  withSounds(sounds, work) {
    return this.withBytes(sounds, (pointers) =>
      this.withWords(pointers, (p) =>
        this.withWords(sounds.map((s) => (s ? s.length : 0)), (sizes) => work(p, sizes))));
  }

  // The image of the 24 slot sounds with `encoding`: { image, failed, cuts: [{ slot, text }] },
  // cuts the slots whose sound is longer than the slot, in brevik-cli build's words.
  // wholeSizes[i]: the size of the file slot i's bytes start (see analyze); left out, each
  // sound's own length.
  build(sounds, encoding, wholeSizes = null) {
    const whole = sounds.map((s, i) => (s ? (wholeSizes?.[i] ?? s.length) : 0));
    const reply = this.withSounds(sounds, (p, sizes) => this.withDoubles(whole, (w) =>
      this.call('brevik_build_image', ['number', 'number', 'number', 'string'],
        [p, sizes, w, encoding])));
    return { image: this.takeBytes(), failed: reply.failed, cuts: reply.cuts };
  }

  // A pattern text as the core reads it: { tempo (or null), length, lines: [{ slot, steps }] },
  // steps a text of x and '.'. A wrong text throws, naming the line.
  readPattern(text) {
    return this.call('brevik_read_pattern', ['string'], [text]);
  }

  // The kit of the 24 slot sounds encoded with `encoding` playing the pattern text `bars`
  // times at `tempo` BPM (0: the pattern's own tempo), as brevik-cli render plays it: { wav,
  // samples, clipped, dropped, tempo, failed }, wav the bytes of a 31250 Hz mono 16-bit WAV file.
  render(sounds, patternText, tempo, bars, encoding) {
    const reply = this.withSounds(sounds, (p, sizes) =>
      this.call('brevik_render', ['number', 'number', 'string', 'number', 'number', 'string'],
        [p, sizes, patternText, tempo, bars, encoding]));
    return { wav: this.takeBytes(), samples: reply.samples, clipped: reply.clipped,
      dropped: reply.dropped, tempo: reply.tempo, failed: reply.failed };
  }

  // What a file is: { kind: '27C400' | '27C160' | 'wav' | 'other', text }.
  judge(bytes) {
    return this.withBytes([bytes.subarray(0, 12)], ([p]) =>
      this.call('brevik_judge_image', ['number', 'number'], [p, bytes.length]));
  }

  // The sounds of an image (bank 1..4 of a 27C160 image, 0 for a 27C400 image): per slot in
  // screen order the bytes of its WAV file, or null for a silent slot, and the encoding that
  // builds them back into the image.
  extract(bytes, name, bank) {
    const reply = this.withBytes([bytes], ([p]) => this.call('brevik_extract_image',
      ['number', 'number', 'string', 'number'], [p, bytes.length, name, bank]));
    const files = this.takeBytes();
    let at = 0;
    const sounds = reply.sizes.map((size) => {
      if (!size) return null;
      const sound = files.subarray(at, at + size);
      at += size;
      return sound;
    });
    return { sounds, approximated: reply.approximated, foreignHeaderWords: reply.foreignHeaderWords,
      encoding: reply.encoding };
  }

  // Four 27C400 images (bytes and the names the user knows them by) joined into a 27C160 image.
  join(banks, names) {
    this.withBytes(banks, (pointers) =>
      this.withWords(pointers, (p) =>
        this.withWords(banks.map((b) => (b ? b.length : 0)), (sizes) =>
          this.call('brevik_join_images', ['number', 'number', 'string'],
            [p, sizes, names.join('\n')]))));
    return this.takeBytes();
  }
}

// The jobs a CoreThread runs, on the worker or, without one, on the page's core.
export const THREAD_JOBS = {
  build: (core, sounds, encoding, wholeSizes) => core.build(sounds, encoding, wholeSizes),
  // A decoded sound's channels (see decodeForSlot) -> the bytes of a slot sound.
  prepare: (core, channels, options, fitSlot) => core.prepare(mixToMono(channels), options, fitSlot),
  balance: (core, sounds, targetLufs, limitDb) => core.balance(sounds, targetLufs, limitDb),
  extract: (core, bytes, name, bank) => core.extract(bytes, name, bank),
};

// The core's long jobs (converting, balancing, building, opening images) on a worker thread,
// so that no click or key waits for them; each answers with a promise. A browser that gives
// the page no module worker, or one that cannot load the core, runs them on the page's own
// core instead.
export class CoreThread {
  constructor(core) {
    this.core = core;
    this.calls = new Map();
    this.next = 1;
    this.start();
  }

  start() {
    this.ready = false;
    try {
      // The worker runs this very core.js, named as the worker's name (see core-worker.js).
      this.worker = new Worker(new URL('./core-worker.js', import.meta.url),
        { type: 'module', name: import.meta.url });
    } catch {
      this.worker = null;
      return;
    }
    this.worker.onmessage = ({ data: { ready, id, result, error } }) => {
      if (ready) {
        this.ready = true;
        this.onReady?.();
        return;
      }
      const call = this.calls.get(id);
      this.calls.delete(id);
      if (error === undefined) call.resolve(result);
      else call.reject(new Error(error));
    };
    // A worker that fails to start: the calls waiting for it, and all after, run here.
    this.worker.onerror = (e) => {
      e.preventDefault();
      console.error('The core worker did not start:', e.message);
      this.worker.terminate();
      this.worker = null;
      this.onFallback?.();
      const waiting = [...this.calls.values()];
      this.calls.clear();
      for (const call of waiting) this.runHere(call);
    };
  }

  // Stops the jobs running on the worker (the user cancelled them): each call waiting rejects,
  // and a new worker takes the jobs after. Jobs run on the page end as they are.
  cancel() {
    if (!this.worker) return;
    this.worker.terminate();
    const waiting = [...this.calls.values()];
    this.calls.clear();
    for (const call of waiting) call.reject(new Error('Cancelled.'));
    this.start();
  }

  runHere({ method, args, resolve, reject }) {
    try {
      resolve(THREAD_JOBS[method](this.core, ...args));
    } catch (e) {
      reject(e);
    }
  }

  // The arguments are copied to the worker, but for the buffers in `giveAway`, which the
  // worker takes over once it has started (until then the page keeps them, to run the job
  // itself should the worker fail).
  run(method, args, giveAway = []) {
    return new Promise((resolve, reject) => {
      const call = { method, args, resolve, reject };
      if (!this.worker) {
        this.runHere(call);
        return;
      }
      const id = this.next++;
      this.calls.set(id, call);
      try {
        this.worker.postMessage({ id, method, args }, this.ready ? giveAway : []);
      } catch {
        // A browser that will not hand these buffers over copies them.
        this.worker.postMessage({ id, method, args });
      }
    });
  }

  // See Core.build.
  build(sounds, encoding, wholeSizes) { return this.run('build', [sounds, encoding, wholeSizes]); }

  // See Core.prepare, here from the channels decodeForSlot gives, which the page gives away.
  prepare(channels, options, fitSlot) {
    return this.run('prepare', [channels, options, fitSlot], channels.map((c) => c.buffer));
  }

  // See Core.balance.
  balance(sounds, targetLufs, limitDb = 0) {
    return this.run('balance', [sounds, targetLufs, limitDb]);
  }

  // See Core.extract.
  extract(bytes, name, bank) { return this.run('extract', [bytes, name, bank]); }
}
