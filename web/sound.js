// The browser's part of preparing a sound: decoding whatever format it reads, resampling to
// the machine's 31250 Hz and mixing to mono by averaging the channels. What happens to the
// samples after that (fit, fade, normalise, 16 bits) is the core's.
export const SLOT_RATE = 31250;

// The sound's samples for the machine's 31250 Hz, and its length in seconds as it was. With
// a pitch factor (see Core.pitchFactor) they are decoded at 31250 / factor Hz instead: played
// at 31250 Hz they sound that much higher and are that much shorter, pitch and rate changed in
// the browser's one resampling. 31250 / 4 and 31250 * 4 Hz, two octaves either way, are well
// inside the rates browsers take (Chromium: 3000 to 768000 Hz).
export async function decodeForSlot(bytes, pitchFactor = 1) {
  // decodeAudioData resamples to the rate of the context it belongs to.
  const context = new OfflineAudioContext(1, 1, SLOT_RATE / pitchFactor);
  const buffer = await context.decodeAudioData(bytes.slice().buffer);
  const mono = new Float32Array(buffer.length);
  for (let c = 0; c < buffer.numberOfChannels; c++) {
    const channel = buffer.getChannelData(c);
    for (let i = 0; i < mono.length; i++) mono[i] += channel[i];
  }
  if (buffer.numberOfChannels > 1) {
    const scale = 1 / buffer.numberOfChannels;
    for (let i = 0; i < mono.length; i++) mono[i] *= scale;
  }
  return { mono, seconds: buffer.duration };
}

let playback = null;

// Plays a WAV file's bytes; a second call stops the first sound.
export async function playWav(bytes) {
  if (!playback) playback = { context: new AudioContext(), source: null };
  const { context } = playback;
  if (context.state === 'suspended') await context.resume();
  const buffer = await context.decodeAudioData(bytes.slice().buffer);
  if (playback.source) playback.source.stop();
  const source = context.createBufferSource();
  source.buffer = buffer;
  source.connect(context.destination);
  source.start();
  playback.source = source;
}
