// The browser's part of preparing a sound: decoding whatever format it reads, resampling to
// the machine's 31250 Hz and mixing to mono by averaging the channels. What happens to the
// samples after that (fit, fade, normalise, 16 bits) is the core's.
export const SLOT_RATE = 31250;

// The sound of a file's bytes (an ArrayBuffer the browser takes over) as samples for the
// machine's 31250 Hz, and its length in seconds as it was: { channels: a Float32Array per
// channel, length in samples, seconds }. With a pitch factor (see Core.pitchFactor) they are
// decoded at 31250 / factor Hz instead: played at 31250 Hz they sound that much higher and are
// that much shorter, pitch and rate changed in the browser's one resampling. 31250 / 4 and
// 31250 * 4 Hz, two octaves either way, are well inside the rates browsers take (Chromium:
// 3000 to 768000 Hz). The channels are the decoded buffer's own, not copies (a minute of
// stereo is 15 MB), for the core's thread to take over and mix (mixToMono).
export async function decodeForSlot(buffer, pitchFactor = 1) {
  // decodeAudioData resamples to the rate of the context it belongs to.
  const context = new OfflineAudioContext(1, 1, SLOT_RATE / pitchFactor);
  const decoded = await context.decodeAudioData(buffer);
  const channels = [];
  for (let c = 0; c < decoded.numberOfChannels; c++) channels.push(decoded.getChannelData(c));
  return { channels, length: decoded.length, seconds: decoded.duration };
}

// One channel of the average of `channels`: the desktop program's mix to mono.
export function mixToMono(channels) {
  if (channels.length === 1) return channels[0];
  const mono = new Float32Array(channels[0].length);
  for (const channel of channels) {
    for (let i = 0; i < mono.length; i++) mono[i] += channel[i];
  }
  const scale = 1 / channels.length;
  for (let i = 0; i < mono.length; i++) mono[i] *= scale;
  return mono;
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
