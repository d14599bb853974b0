// Sounds, projects and images made by the tests themselves, and the Linux brevik-cli that
// says what the page's files must be.
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

// A RIFF/WAVE file: `channels` arrays of samples in -1..1, integer PCM of `bits` bits. Extra
// chunks go before the data chunk (`before`) or after it (`after`), as editors write them.
export function makeWav({ rate, bits = 16, channels, before = null, after = null }) {
  const frames = channels[0].length;
  const bytesPerSample = bits / 8;
  const data = Buffer.alloc(frames * channels.length * bytesPerSample);
  const full = 2 ** (bits - 1);
  let at = 0;
  for (let f = 0; f < frames; f++) {
    for (const channel of channels) {
      const v = Math.max(-full, Math.min(full - 1, Math.round(channel[f] * full)));
      data.writeIntLE(v, at, bytesPerSample);
      at += bytesPerSample;
    }
  }
  const chunk = (id, body) => {
    const head = Buffer.alloc(8);
    head.write(id, 0, 'ascii');
    head.writeUInt32LE(body.length, 4);
    return Buffer.concat([head, body, Buffer.alloc(body.length % 2)]);
  };
  const fmt = Buffer.alloc(16);
  fmt.writeUInt16LE(1, 0);
  fmt.writeUInt16LE(channels.length, 2);
  fmt.writeUInt32LE(rate, 4);
  fmt.writeUInt32LE(rate * channels.length * bytesPerSample, 8);
  fmt.writeUInt16LE(channels.length * bytesPerSample, 12);
  fmt.writeUInt16LE(bits, 14);
  const list = (text) => chunk('LIST', Buffer.concat([Buffer.from('INFOICMT'),
    (() => { const b = Buffer.alloc(4); b.writeUInt32LE(text.length + 1); return b; })(),
    Buffer.from(`${text}\0`)]));
  const body = Buffer.concat([Buffer.from('WAVE'), chunk('fmt ', fmt),
    before ? list(before) : Buffer.alloc(0), chunk('data', data),
    after ? list(after) : Buffer.alloc(0)]);
  return Buffer.concat([Buffer.from('RIFF'),
    (() => { const b = Buffer.alloc(4); b.writeUInt32LE(body.length); return b; })(), body]);
}

// A repeatable sound that visits most of the encoder's codes: a decaying tone with noise.
export function drum(frames, seed, level = 0.9) {
  let state = seed >>> 0 || 1;
  const out = new Float64Array(frames);
  for (let i = 0; i < frames; i++) {
    state = (state * 1664525 + 1013904223) >>> 0;
    const noise = state / 2 ** 31 - 1;
    const decay = Math.exp((-4 * i) / frames);
    out[i] = level * decay * (0.6 * Math.sin((2 * Math.PI * (60 + seed) * i) / 31250) + 0.4 * noise);
  }
  return out;
}

export function sine(frames, rate, hz, level) {
  const out = new Float64Array(frames);
  for (let i = 0; i < frames; i++) out[i] = level * Math.sin((2 * Math.PI * hz * i) / rate);
  return out;
}

export function cli(binary, ...args) {
  return execFileSync(binary, args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
}

// brevik-cli build of a project naming `sounds` ({KEY: path}); the image's bytes.
export function cliBuild(binary, folder, sounds, name = 'project') {
  return cliBuildSaying(binary, folder, sounds, name).image;
}

// brevik-cli build as cliBuild runs it, with `more` arguments (--encoding nearest):
// { image: its bytes, said: what it wrote on standard error }.
export function cliBuildSaying(binary, folder, sounds, name = 'project', more = []) {
  const project = path.join(folder, `${name}.ini`);
  const lines = Object.entries(sounds).map(([key, file]) => `${key}=${file}`);
  fs.writeFileSync(project, `[WAV_FILES]\n${lines.join('\n')}\n`);
  const image = path.join(folder, `${name}.bin`);
  const run = spawnSync(binary, ['build', project, '-o', image, ...more], { encoding: 'utf8' });
  if (run.status !== 0) throw new Error(`brevik-cli build: ${run.stderr}`);
  return { image: fs.readFileSync(image), said: run.stderr };
}

// 16-bit samples of a WAV file with the plain 44-byte header, as brevik-cli extract writes.
export function wavSamples(file) {
  const bytes = fs.readFileSync(file);
  const out = new Int16Array((bytes.length - 44) / 2);
  for (let i = 0; i < out.length; i++) out[i] = bytes.readInt16LE(44 + 2 * i);
  return out;
}

// brevik-cli render of a project naming `sounds` ({KEY: path}) playing `patternText`; the
// WAV file's bytes.
export function cliRender(binary, folder, sounds, patternText, { tempo, bars }, name = 'kit') {
  const project = path.join(folder, `${name}.ini`);
  const lines = Object.entries(sounds).map(([key, file]) => `${key}=${file}`);
  fs.writeFileSync(project, `[WAV_FILES]\n${lines.join('\n')}\n`);
  const pattern = path.join(folder, `${name}.pattern`);
  fs.writeFileSync(pattern, patternText);
  const wav = path.join(folder, `${name}.wav`);
  cli(binary, 'render', project, '--pattern', pattern, '-o', wav, '--tempo', String(tempo),
    '--bars', String(bars));
  return fs.readFileSync(wav);
}

// 16-bit samples of a WAV file's bytes with the plain 44-byte header.
export function samplesOf(bytes) {
  const buffer = Buffer.from(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const out = new Int16Array((buffer.length - 44) / 2);
  for (let i = 0; i < out.length; i++) out[i] = buffer.readInt16LE(44 + 2 * i);
  return out;
}

// brevik-cli balance of a project naming `sounds` ({KEY: path}), to `target` LUFS or (null)
// the highest common level: { files: {KEY: bytes}, limited: [KEY...] } from what it wrote and
// the sounds it says could not reach the target.
export function cliBalance(binary, folder, sounds, target, name = 'balance', limit = 0) {
  const project = path.join(folder, `${name}.ini`);
  const lines = Object.entries(sounds).map(([key, file]) => `${key}=${file}`);
  fs.writeFileSync(project, `[WAV_FILES]\n${lines.join('\n')}\n`);
  const out = path.join(folder, `${name}-out`);
  const args = ['balance', project, '-o', out, '--force'];
  if (target !== null) args.push('--target', String(target));
  if (limit) args.push('--limit', String(limit));
  const run = spawnSync(binary, args, { encoding: 'utf8' });
  if (run.status !== 0) throw new Error(`brevik-cli balance: ${run.stderr}`);
  const files = Object.fromEntries(Object.keys(sounds).map((key) =>
    [key, fs.readFileSync(path.join(out, `${key}.wav`))]));
  const limited = [...run.stderr.matchAll(/^brevik-cli: (\S+) \(.*\) cannot reach/gm)].map((m) => m[1]);
  return { files, limited };
}
