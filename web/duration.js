// How long a sound file plays, before anything of it is decoded: the core judges the headers
// (WAV, AIFF, FLAC, Ogg Opus and Vorbis, MP3) from the few pieces of the file it asks for, so a
// file of an hour is refused without the browser ever holding its sound.
export const WINDOW_BYTES = 64 * 1024;
// A judgement asks for a piece at a time (a WAV file's chunks one after another): this many at
// most.
const MOST_READS = 64;

// Where the last window read at first starts, for a file of `size` bytes longer than one
// window (else null): the page reads it with the file's start, before the judgement.
export function endWindowAt(size) {
  return size > WINDOW_BYTES ? Math.max(WINDOW_BYTES, size - WINDOW_BYTES) : null;
}

// The bytes from `at` on: from a window the page holds already ([{ at, bytes }]) when one holds
// them all, else read from the file. The same bytes either way.
async function windowOf(file, held, at, bytes = WINDOW_BYTES) {
  const end = Math.min(at + bytes, file.size);
  for (const w of held) {
    if (at >= w.at && end <= w.at + w.bytes.length) {
      return { at, bytes: w.bytes.subarray(Math.min(at, end) - w.at, end - w.at) };
    }
  }
  return { at, bytes: new Uint8Array(await file.slice(at, at + bytes).arrayBuffer()) };
}

// { kind: 'known', format, seconds } or { kind: 'unknown' } for a File (or Blob). `held`: pieces
// of the file the page has read already, [{ at, bytes (a Uint8Array) }].
export async function soundDuration(core, file, held = []) {
  const windows = [await windowOf(file, held, 0)];
  const endAt = endWindowAt(file.size);
  if (endAt !== null) windows.push(await windowOf(file, held, endAt));
  for (let n = 0; n < MOST_READS; n++) {
    const judged = core.soundDuration(windows, file.size);
    if (judged.kind !== 'needs') return judged;
    windows.push(await windowOf(file, held, judged.at, judged.bytes));
  }
  return { kind: 'unknown' };
}

// "1:00:00", "10:00", "0:42" for a length in seconds.
export function durationText(seconds) {
  const whole = Math.round(seconds);
  const h = Math.floor(whole / 3600);
  const m = Math.floor((whole % 3600) / 60);
  const s = String(whole % 60).padStart(2, '0');
  return h ? `${h}:${String(m).padStart(2, '0')}:${s}` : `${m}:${s}`;
}
