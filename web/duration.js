// How long a sound file plays, before anything of it is decoded: the core judges the headers
// (WAV, AIFF, FLAC, Ogg Opus and Vorbis, MP3) from the few pieces of the file it asks for, so a
// file of an hour is refused without the browser ever holding its sound.
const WINDOW_BYTES = 64 * 1024;
// A judgement asks for a piece at a time (a WAV file's chunks one after another): this many at
// most.
const MOST_READS = 64;

async function windowOf(file, at, bytes = WINDOW_BYTES) {
  return { at, bytes: new Uint8Array(await file.slice(at, at + bytes).arrayBuffer()) };
}

// { kind: 'known', format, seconds } or { kind: 'unknown' } for a File (or Blob).
export async function soundDuration(core, file) {
  const windows = [await windowOf(file, 0)];
  if (file.size > WINDOW_BYTES) windows.push(await windowOf(file, Math.max(WINDOW_BYTES, file.size - WINDOW_BYTES)));
  for (let n = 0; n < MOST_READS; n++) {
    const judged = core.soundDuration(windows, file.size);
    if (judged.kind !== 'needs') return judged;
    windows.push(await windowOf(file, judged.at, judged.bytes));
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
