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

// Four bytes of `view` from `at` as text: a chunk's or a file kind's name.
function tag(view, at) {
  return String.fromCharCode(...[0, 1, 2, 3].map((i) => view.getUint8(at + i)));
}

// The chunks of a RIFF (little-endian sizes) or IFF (big-endian) file after its 12-byte head,
// in order: { id, at (where its 8-byte header starts), size }. `bytes(at, n)` reads the file.
async function* chunksOf(file, bytes, littleEndian) {
  for (let at = 12; at + 8 <= file.size;) {
    const header = await bytes(at, 8);
    const size = header.getUint32(4, littleEndian);
    yield { id: tag(header, 0), at, size };
    at += 8 + size + (size % 2);
  }
}

// How long a file's sound is, as its header says, without reading the samples: { frames, rate }
// for WAV, AIFF and FLAC files that say it, null for any other file. A WAV header claiming more
// samples than the file holds counts what it holds, as the browser decodes it.
export async function soundLength(file) {
  const bytes = async (at, n) => new DataView(await file.slice(at, at + n).arrayBuffer());
  const head = await bytes(0, 12);
  if (head.byteLength < 12) return null;
  const kind = `${tag(head, 0)}/${tag(head, 8)}`;
  if (kind === 'RIFF/WAVE') {
    let blockAlign = 0;
    let rate = 0;
    for await (const { id, at, size } of chunksOf(file, bytes, true)) {
      if (id === 'fmt ') {
        const fmt = await bytes(at + 8, 16);
        if (fmt.byteLength < 16) return null;
        rate = fmt.getUint32(4, true);
        blockAlign = fmt.getUint16(12, true);
      } else if (id === 'data') {
        if (!rate || !blockAlign) return null;
        return { frames: Math.floor(Math.min(size, file.size - at - 8) / blockAlign), rate };
      }
    }
    return null;
  }
  if (kind === 'FORM/AIFF' || kind === 'FORM/AIFC') {
    for await (const { id, at } of chunksOf(file, bytes, false)) {
      if (id === 'COMM') {
        const comm = await bytes(at + 8, 18);
        if (comm.byteLength < 18) return null;
        // The rate is an 80-bit extended float.
        const exponent = (comm.getUint16(8) & 0x7fff) - 16383;
        const rate = comm.getUint32(10) * 2 ** (exponent - 31) + comm.getUint32(14) * 2 ** (exponent - 63);
        return rate > 0 ? { frames: comm.getUint32(2), rate } : null;
      }
    }
    return null;
  }
  if (tag(head, 0) === 'fLaC') {
    // STREAMINFO, always the first block: the rate in 20 bits, the length in 36 (0: unknown).
    const info = await bytes(18, 8);
    if (info.byteLength < 8) return null;
    const rate = (info.getUint8(0) << 12) | (info.getUint8(1) << 4) | (info.getUint8(2) >> 4);
    const frames = (info.getUint8(3) & 0x0f) * 2 ** 32 + info.getUint32(4);
    return rate > 0 && frames > 0 ? { frames, rate } : null;
  }
  return null;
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
