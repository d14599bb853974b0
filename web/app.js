// The page: 24 slot rows as the desktop program shows them, the image jobs, and the kit
// audition under the slots (audition.js). The core does the checks, the encoding, the
// building, the joining, the extracting and the rendering.
import { Core, CoreThread } from './core.js';
import { SlotStore, storageReason } from './store.js';
import { Audition } from './audition.js';
import { SLOT_RATE, decodeForSlot, playWav } from './sound.js';
import { durationText, soundDuration } from './duration.js';
import { keepOffline, updatedJustNow } from './offline.js';
import { applySettings, readSettings, watchSettings } from './settings.js';

// The desktop program's panel colours, repeating from panel 1: sky blue, silver, money green.
const PANEL_COLOURS = ['rgb(166, 202, 240)', 'rgb(192, 192, 192)', 'rgb(192, 220, 192)'];

const $ = (selector, root = document) => root.querySelector(selector);

// The plain WAV header before a slot sound's samples.
const WAV_HEADER_BYTES = 44;
// A file whose headers do not say how long it is (of a kind the core does not judge) is decoded
// whole to learn it: only up to this size, 60 seconds of the richest such files with room to
// spare.
const UNKNOWN_LENGTH_BYTES = 4 * 1024 * 1024;

const page = {
  core: null,
  thread: null,  // the core's long jobs, on a worker (CoreThread)
  store: null,
  rows: [],      // per slot in screen order: the row element
  // Per slot: { name, bytes, size } or null; size only where the bytes are the start of a
  // longer file (a 31250 Hz sound kept as far as its slot reaches): the whole file's.
  sounds: [],
  audition: null,
  busy: false,
  // Jobs asked for while another runs (files chosen or dropped, a button pressed), run in
  // turn when it ends: [{ work, report }].
  waiting: [],
  // Set when another tab changed the slots during a job: the slots are read again after it.
  othersChanged: false,
  // The sound read last, for the length a pitch gives: { name, seconds as it was, slot }.
  lastRead: null,
  // The kit balance that can be undone, as kept in the store: { targetLufs, slots: figures
  // per slot, originals: { KEY: { name, bytes, size } } }, or null.
  balance: null,
  // The encoding the image is built with, and the slots show and play: one of core.encodings.
  encoding: null,
  // The image of the slots as they are, built as soon as they change: { sounds (the bytes it
  // was built of), encoding, built (a promise of { file: a Blob to offer, size, failed, cuts }) }.
  image: null,
  // The job running's cancelling (an AbortController) while Cancel may still stop it, else null.
  cancel: null,
};

// Work running longer than this shows its progress.
const PROGRESS_AFTER_MS = 500;

function panelColour(panel) { return PANEL_COLOURS[(panel - 1) % 3]; }

function soundBytes() { return page.sounds.map((sound) => sound?.bytes ?? null); }

// The size of the file a slot's bytes come from.
function wholeSize(sound) { return sound.size ?? sound.bytes.length; }

// A slot's sound as the store keeps it.
function slotRecord(key, { name, bytes, size }) {
  return size === undefined ? { key, name, bytes } : { key, name, bytes, size };
}

// A sound from a record the store gave back: its bytes as a view of their own.
function soundOfRecord({ name, bytes, size }) {
  const sound = { name, bytes: new Uint8Array(bytes) };
  if (Number.isFinite(size) && size > sound.bytes.length) sound.size = size;
  return sound;
}

// The status line above the slots; the kit audition has its own, beside its grid.
function say(text, problem = false, status = $('#status')) {
  status.textContent = text;
  status.classList.toggle('problem', problem);
  status.setAttribute('role', problem ? 'alert' : 'status');
}

// Offers bytes (or a Blob of them) as a file to save.
function download(bytes, name) {
  const file = bytes instanceof Blob ? bytes : new Blob([bytes], { type: 'application/octet-stream' });
  const url = URL.createObjectURL(file);
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}

// How long the user waited for a job, in the browser's performance timeline (DevTools shows it).
function timed(name, since) {
  performance.measure(name, { start: since, end: performance.now() });
}

// A job's work in pieces of about 20 ms: awaiting `pace()` before each piece lets the browser
// answer clicks and keys and paint, once the pieces before have run that long.
function pacer(budgetMs = 20) {
  let since = performance.now();
  const pace = async () => {
    if (performance.now() - since < budgetMs) return;
    await (globalThis.scheduler?.yield?.() ?? new Promise((resolve) => setTimeout(resolve)));
    since = performance.now();
  };
  // After waiting for the browser (a read, a commit), which has let it answer meanwhile.
  pace.restart = () => { since = performance.now(); };
  return pace;
}

// How far the job running is: `done` of `total` steps (the bar shows once the job has run
// for half a second; until this is called it shows only that the page is working).
function progress(done, total) {
  $('#progress').max = total;
  $('#progress').value = done;
}

function numberText(n) { return n.toLocaleString('en-US'); }

function sayKit(text, problem = false) { say(text, problem, $('#audition-status')); }

// One job at a time: a job asked for while another runs waits for it, and the user is told so
// (`waiting`, on the status line `report` writes, as a failure is).
async function job(work, report = say,
  waiting = 'That will be done as soon as the page is done with what it is doing.', button = null) {
  if (page.busy) {
    // A button pressed again meanwhile still does its job once.
    if (!button || !page.waiting.some((w) => w.button === button)) {
      page.waiting.push({ work, report, button });
    }
    report(waiting);
    return;
  }
  page.busy = true;
  document.body.setAttribute('aria-busy', 'true');
  page.cancel = new AbortController();
  const showProgress = setTimeout(() => {
    $('#progress').hidden = false;
    $('#cancel-job').hidden = !page.cancel;
  }, PROGRESS_AFTER_MS);
  try {
    await work();
  } catch (e) {
    if (e instanceof Cancelled) report(e.message);
    else {
      console.error(e);
      report(e.message || String(e), true);
    }
  } finally {
    clearTimeout(showProgress);
    beyondCancel();
    $('#progress').hidden = true;
    $('#progress').removeAttribute('value');
    page.busy = false;
    document.body.removeAttribute('aria-busy');
    updateButtons();
  }
  imageOfSlots();
  if (page.othersChanged) await job(showStoredSlots);
  const next = page.waiting.shift();
  if (next) await job(next.work, next.report);
}

// ---- Cancelling a job ----

// What a job cancelled by the user ends with.
class Cancelled extends Error {
  constructor() {
    super('Cancelled: nothing was changed.');
    this.name = 'Cancelled';
  }
}

// Settles as `promise` does, or rejects with Cancelled as soon as the user cancels the job.
function unlessCancelled(promise) {
  const signal = page.cancel?.signal;
  if (!signal) return promise;
  if (signal.aborted) return Promise.reject(new Cancelled());
  return new Promise((resolve, reject) => {
    const stop = () => reject(new Cancelled());
    signal.addEventListener('abort', stop, { once: true });
    promise.then(resolve, reject).finally(() => signal.removeEventListener('abort', stop));
  });
}

function throwIfCancelled() {
  if (page.cancel?.signal.aborted) throw new Cancelled();
}

// From here the job runs to its end: what it keeps is kept whole, or not at all.
function beyondCancel() {
  page.cancel = null;
  $('#cancel-job').hidden = true;
}

// Cancel, beside the progress: the job ends at once, the core's worker with it (a new one
// takes the next job); a sound the browser is decoding is no longer waited for.
function cancelJob() {
  if (!page.cancel) return;
  page.cancel.abort();
  beyondCancel();
  page.thread.cancel();
  page.image = null;
}

// A button's job (work gets the click), run at once or after the job running.
function onPress(button, work, report = say) {
  button.addEventListener('click', (e) => job(() => work(e), report, undefined, button));
}

// Files chosen or dropped on a slot (at the page's time `chosenAt`): read now, or after the
// job running, as told.
function addFiles(index, files, chosenAt = performance.now()) {
  if (!files.length) return;
  const names = files.map((f) => f.name).join(', ');
  job(() => fillSlots(index, files, chosenAt), say,
    `${names} will be read into ${page.core.slots[index].caption} as soon as the page is ` +
    'done with what it is doing.');
}

function updateButtons() {
  // Nothing to build before a slot holds a sound.
  $('#build-image').disabled = !page.core || !page.sounds.some(Boolean);
  $('#build-help').textContent = $('#build-image').disabled ? 'Fill a slot first.' : '';
  $('#balance').disabled = !page.core;
  const ready = Boolean(page.audition);
  $('#audition-play').disabled = !ready || Boolean(page.audition.playing);
  $('#audition-stop').disabled = !ready || !page.audition.playing;
  $('#audition-download').disabled = !ready;
}

// ---- The rows ----

function buildRows() {
  const area = $('#slots');
  const template = $('#slot-row');
  const panels = new Map();
  page.core.slots.forEach((slot, index) => {
    let panel = panels.get(slot.panel);
    if (!panel) {
      panel = document.createElement('div');
      panel.className = 'panel';
      panel.setAttribute('role', 'group');
      panel.setAttribute('aria-label', `Panel ${slot.panel}`);
      panel.style.background = panelColour(slot.panel);
      panels.set(slot.panel, panel);
      area.append(panel);
    }
    const row = template.content.firstElementChild.cloneNode(true);
    row.dataset.slot = slot.key;
    $('.caption', row).textContent = slot.caption;
    $('.capacity', row).textContent = slot.capacityLabel;
    $('.fill', row).setAttribute('aria-label', `${slot.caption}: share of the slot used`);
    const input = $('input[type=file]', row);
    input.setAttribute('aria-label', `Choose the sound for ${slot.caption}`);
    input.addEventListener('change', (e) => {
      const files = [...input.files];
      input.value = '';
      addFiles(index, files, e.timeStamp);
    });
    const play = $('.play', row);
    play.setAttribute('aria-label', `Play ${slot.caption} as the machine will play it`);
    onPress(play, () => playSlot(index));
    const clear = $('.clear', row);
    clear.setAttribute('aria-label', `Clear ${slot.caption}`);
    onPress(clear, () => clearSlot(index));
    row.addEventListener('dragover', (e) => {
      if (!e.dataTransfer || ![...e.dataTransfer.types].includes('Files')) return;
      e.preventDefault();
      row.classList.add('drop-target');
    });
    row.addEventListener('dragleave', () => row.classList.remove('drop-target'));
    row.addEventListener('drop', (e) => {
      e.preventDefault();
      row.classList.remove('drop-target');
      addFiles(index, [...(e.dataTransfer?.files ?? [])], e.timeStamp);
    });
    panel.append(row);
    page.rows[index] = row;
    page.sounds[index] = null;
  });
}

function showSlot(index) {
  const row = page.rows[index];
  const slot = page.core.slots[index];
  const sound = page.sounds[index];
  const fill = $('.fill', row);
  const marks = $('.marks', row);
  row.classList.remove('over', 'filled');
  $('.play', row).disabled = !sound;
  $('.clear', row).disabled = !sound;
  if (!sound) {
    $('.file', row).textContent = 'empty';
    $('.file', row).removeAttribute('title');
    fill.setAttribute('aria-valuenow', '0');
    $('.fill-bar', fill).style.width = '0%';
    $('.percent', row).textContent = '';
    marks.textContent = '';
    return;
  }
  const report = reportOf(index, sound);
  row.classList.add('filled');
  $('.file', row).textContent = sound.name;
  $('.file', row).title = sound.name;
  fill.setAttribute('aria-valuenow', String(report.usedPercent));
  fill.setAttribute('aria-valuetext',
    `${report.usedPercent} % of ${numberText(slot.capacityBytes)} bytes`);
  $('.fill-bar', fill).style.width = `${report.usedPercent}%`;
  $('.percent', row).textContent = `${report.usedPercent} %`;
  const problems = report.tooLong || report.clipping;
  row.classList.toggle('over', problems);
  const peak = report.silent ? 'silent' : `peak ${report.peakDbfs.toFixed(1)} dBFS`;
  const balanced = page.balance && slot.key in page.balance.originals ? ', balanced' : '';
  const room = secondsText(slot.capacityBytes / 2 / SLOT_RATE);
  // What each mark means for the image, said where it shows rather than asked.
  const told = report.marks.map((mark) => (mark === 'longer than the slot'
    ? `longer than the slot: cut off at ${room}` : mark));
  const cut = CUT_TO_FIT.test(sound.name) ? `, cut to the slot's ${room} with a fade` : '';
  marks.textContent = told.length ? `⚠ ${told.join(', ')}` : peak + cut + balanced;
  marks.title = report.notes.filter((note) => !note.endsWith('?')).join('\n');
}

// What the core finds of a sound in a slot as `encoding` plays it (fill, peak, marks), found
// once per sound, slot and encoding.
function reportOf(index, sound, encoding = page.encoding) {
  if (sound.report?.index !== index || sound.report.encoding !== encoding) {
    sound.report = { index, encoding,
      ...page.core.analyze(index, sound.bytes, sound.name, encoding, wholeSize(sound)) };
  }
  return sound.report;
}

// The name a sound converted with Fit to the slot carries when the fit cut it.
const CUT_TO_FIT = /\(converted[^)]*, cut to fit\)/;

// The pitch change the options ask for: { semitones, factor }. A change out of range, or a
// field that holds no number, throws the message the user is shown.
function pitchChoice() {
  const text = $('#opt-pitch').value.trim();
  const semitones = text === '' ? NaN : Number(text);
  return { semitones, factor: page.core.pitchFactor(semitones) };
}

function signed(n, digits = 1) {
  const text = Math.abs(n).toFixed(digits);
  if (Number(text) === 0) return text;  // neither up nor down: no sign, never "-0.0"
  return n < 0 ? `-${text}` : `+${text}`;
}

function secondsText(seconds) { return `${seconds.toFixed(2)} s`; }

// Beside the pitch field: the length its change gives, for the sound read last when there is
// one. A value the core refuses is marked and named there, and refused when a sound comes.
function showPitch() {
  const field = $('#opt-pitch');
  const out = $('#opt-pitch-length');
  let pitch;
  try {
    pitch = pitchChoice();
  } catch (e) {
    field.setAttribute('aria-invalid', 'true');
    out.classList.add('problem');
    out.textContent = `-${page.core.maxPitchSemitones} to +${page.core.maxPitchSemitones} only`;
    out.title = e.message;
    return;
  }
  field.removeAttribute('aria-invalid');
  out.classList.remove('problem');
  const ratio = pitch.semitones === 0 ? 'same length' : `×${(1 / pitch.factor).toFixed(2)} length`;
  const last = page.lastRead;
  let text = ratio;
  if (last) {
    const seconds = last.seconds / pitch.factor;
    text += `: ${last.name} ${secondsText(last.seconds)} → ${secondsText(seconds)}`;
    // The fit cuts what the slot cannot hold.
    const slot = page.core.slots[last.slot];
    const room = slot.capacityBytes / 2 / SLOT_RATE;
    if ($('#opt-fit').checked && seconds > room) text += `, cut to ${secondsText(room)} for ${slot.caption}`;
  }
  out.textContent = text;
  out.title = out.textContent;
}

// The peak level Normalise sets: { normalize, normalizeDbfs }. An empty field normalises
// nothing; a field the browser cannot read as a number, or a level out of range, throws the
// message the user is shown.
function normaliseChoice() {
  const field = $('#opt-normalize-db');
  const none = { normalize: false, normalizeDbfs: 0 };
  if (!$('#opt-normalize').checked) {
    field.removeAttribute('aria-invalid');
    return none;
  }
  const text = field.value.trim();
  const level = Number(text);
  if (field.validity.badInput || !(text === '' || (level >= page.core.lowestNormalizeDbfs && level <= 0))) {
    field.setAttribute('aria-invalid', 'true');
    throw new Error(`Normalise needs a peak level from ${page.core.lowestNormalizeDbfs} to 0 dBFS, ` +
      'such as -1, or an empty field for none.');
  }
  field.removeAttribute('aria-invalid');
  return text === '' ? none : { normalize: true, normalizeDbfs: level };
}

// `plays`: how the file's headers say long it plays, when they do.
function tooLongError(name, plays = '') {
  const seconds = page.core.maxPreparedSamples / SLOT_RATE;
  return new Error(`${name}: at 31250 Hz it would be longer than ${seconds} seconds, far too ` +
    `long for any slot${plays}. Nothing was read; the slot is as it was.`);
}

// Refuses a sound that would be too long for the core to prepare before it is decoded: by the
// length its headers give, else by the file's size.
async function checkLength(file, pitch) {
  const length = await soundDuration(page.core, file);
  if (length.kind === 'known') {
    if (length.seconds * SLOT_RATE / pitch.factor > page.core.maxPreparedSamples) {
      throw tooLongError(file.name, `: it plays ${durationText(length.seconds)} (${length.format})`);
    }
    return;
  }
  if (file.size > UNKNOWN_LENGTH_BYTES) {
    throw new Error(`${file.name}: ${numberText(file.size)} bytes, and its length is not in its ` +
      `headers; a file of a kind other than WAV, AIFF, FLAC, Ogg Opus, Ogg Vorbis or MP3 is read ` +
      `up to ${numberText(UNKNOWN_LENGTH_BYTES)} bytes.`);
  }
}

// The start of a file, as much as a slot sound can use of it.
function headOf(index, file) {
  const room = WAV_HEADER_BYTES + page.core.slots[index].capacityBytes;
  // A file that fits is read as it is: a slice is one more blob for the browser to make.
  return file.size <= room ? file : file.slice(0, room);
}

// The starts of files for the slots from `first` on, read in one go (each read the browser
// starts costs the page a few milliseconds): a promise of its bytes per file. Should the one
// read fail (a file gone since it was chosen), each is read on its own, to name the file.
// A file's size is a question to the browser the first time too, so they are asked at `pace`.
async function headsOf(first, files, pace) {
  const parts = [];
  for (const [i, file] of files.entries()) {
    await pace();
    parts.push(headOf(first + i, file));
  }
  const all = new Blob(parts).arrayBuffer();
  let at = 0;
  return parts.map((part) => {
    const start = at;
    at += part.size;
    return all.then((bytes) => bytes.slice(start, start + part.size), () => part.arrayBuffer());
  });
}

// Puts a file's sound into a slot: a 31250 Hz mono 16-bit WAV file byte for byte when its
// pitch stays (only the header and what the slot has room for: the rest is never played),
// anything else decoded by the browser (at the pitch asked for) and prepared by the core.
// `start`: the file's first bytes as headsOf reads them. The slot is untouched on failure.
async function soundForSlot(index, file, pitch, normalise, start) {
  const core = page.core;
  const head = new Uint8Array(await start);
  if (pitch.semitones === 0 && core.isSlotSound(index, head, file.name)) {
    // The rest of a longer file is never played; its size tells how much the slot cuts.
    return file.size > head.length ? { name: file.name, bytes: head, size: file.size }
      : { name: file.name, bytes: head };
  }
  await unlessCancelled(checkLength(file, pitch));
  const whole = await unlessCancelled(file.arrayBuffer());
  let decoded;
  try {
    decoded = await unlessCancelled(decodeForSlot(whole, pitch.factor));
  } catch (e) {
    if (e instanceof Cancelled) throw e;
    throw new Error(`${file.name}: this browser cannot read it as a sound.`);
  }
  if (decoded.length > core.maxPreparedSamples) throw tooLongError(file.name);
  page.lastRead = { name: file.name, seconds: decoded.seconds, slot: index };
  showPitch();
  const options = { ...normalise, fit: $('#opt-fit').checked };
  const how = pitch.semitones === 0 ? 'converted'
    : `converted, ${pitch.semitones > 0 ? '+' : ''}${pitch.semitones} semitones`;
  const cut = options.fit && decoded.length > core.slots[index].capacityBytes / 2
    ? ', cut to fit' : '';
  return { name: `${file.name} (${how}${cut})`,
    bytes: await unlessCancelled(page.thread.prepare(decoded.channels, options, index)) };
}

// A change of the slots kept in the browser; when the browser refuses it (no room left, say),
// an error telling that `what` is as it was.
async function keep(change, what) {
  throwIfCancelled();
  beyondCancel();
  try {
    await page.store.change(change);
  } catch (e) {
    throw new Error(`${what} could not be kept (${storageReason(e)}): nothing was changed.`);
  }
}

// Gives slots their sounds ([{ index, sound or null }]) in one change: kept first, then shown.
// With an encoding (an opened image's), the page's encoding changes in the same change.
async function setSlots(entries, what, pace = pacer(), encoding = undefined) {
  const keys = entries.map(({ index }) => page.core.slots[index].key);
  // A slot changed after a kit balance keeps its new sound when the balance is undone.
  const balance = withoutOriginals(keys);
  const put = [];
  const remove = [];
  entries.forEach(({ sound }, n) => {
    if (sound) put.push(slotRecord(keys[n], sound));
    else remove.push(keys[n]);
  });
  // The core looks at the sounds first (a third of a millisecond each), so that the page's
  // thread is free to answer the browser's storage at once while it keeps them.
  for (const { index, sound } of entries) {
    if (!sound) continue;
    await pace();
    reportOf(index, sound, encoding ?? page.encoding);
  }
  await pace();
  await keep({ put, remove, balance, encoding }, what);
  pace.restart();
  if (balance !== undefined) setBalance(balance);
  for (const { index, sound } of entries) page.sounds[index] = sound;
  if (encoding !== undefined && encoding !== page.encoding) showEncoding(encoding);
  // The image of them is made meanwhile.
  imageOfSlots();
  // The rows are shown a few at a time, so the page answers meanwhile.
  for (const { index } of entries) {
    await pace();
    showSlot(index);
  }
  page.audition?.slotsChanged();
}

async function setSlot(index, sound, what = page.core.slots[index].caption) {
  await setSlots([{ index, sound }], what);
}

// A conversion option as its field gives it; null after saying why the field cannot be read,
// with the keyboard on that field.
function fieldChoice(read, field) {
  try {
    return read();
  } catch (e) {
    say(`${e.message} Nothing was read.`, true);
    $(field).focus();
    return null;
  }
}

// Several files fill the slot and the ones after it, in screen order.
async function fillSlots(first, files, chosenAt = performance.now()) {
  const pitch = fieldChoice(pitchChoice, '#opt-pitch');
  const normalise = pitch && fieldChoice(normaliseChoice, '#opt-normalize-db');
  if (!normalise) return;
  const count = Math.min(files.length, page.core.slots.length - first);
  const failed = [];
  const read = [];
  const reading = (i) => `Reading ${files[i].name} into ${page.core.slots[first + i].caption}` +
    (count > 1 ? ` (${i + 1} of ${count})…` : '…');
  say(reading(0));
  // The browser reads the files' starts at once; the rest is read one file at a time.
  const pace = pacer();
  const heads = await headsOf(first, files.slice(0, count), pace);
  await Promise.allSettled(heads);
  pace.restart();
  for (let i = 0; i < count; i++) {
    await pace();
    const index = first + i;
    const slot = page.core.slots[index];
    say(reading(i));
    if (count > 1) progress(i, count);
    try {
      const sound = await soundForSlot(index, files[i], pitch, normalise, heads[i]);
      read.push({ index, sound, what: `${files[i].name} in ${slot.caption}` });
    } catch (e) {
      if (e instanceof Cancelled) throw e;
      failed.push(e.message);
    }
  }
  // The sounds read are kept in one change, all of them or none.
  let added = 0;
  if (read.length) {
    try {
      await setSlots(read, read.length === 1 ? read[0].what : `The ${read.length} sounds read`, pace);
      added = read.length;
    } catch (e) {
      if (e instanceof Cancelled) throw e;
      failed.unshift(e.message);
    }
  }
  const skipped = files.length - count;
  const parts = [];
  if (added > 0) parts.push(`${added} sound${added === 1 ? '' : 's'} added.`);
  if (skipped > 0) parts.push(`${skipped} file${skipped === 1 ? '' : 's'} left over: no slot after China.`);
  parts.push(...failed);
  say(parts.join(' '), failed.length > 0 || skipped > 0);
  timed('brevik: files chosen to slots shown', chosenAt);
}

async function clearSlot(index) {
  // Clear is disabled with the slot empty: the keyboard stays in the row, on Choose….
  const row = page.rows[index];
  const inRow = row.contains(document.activeElement);
  await setSlot(index, null, `Clearing ${page.core.slots[index].caption}`);
  if (inRow) $('input[type=file]', row).focus();
  say(`${page.core.slots[index].caption} is empty.`);
}

async function playSlot(index) {
  if (!page.sounds[index]) return;
  const sound = page.sounds[index];
  await playWav(page.core.heard(index, sound.bytes, sound.name, page.encoding));
  say(`Playing ${page.core.slots[index].caption} as the machine will play it.`);
}

// ---- The kit balance ----

// A figure to tenths, never "-0.0".
function tenths(n) {
  const text = n.toFixed(1);
  return text === '-0.0' ? '0.0' : text;
}

function loudnessText(lufs) { return lufs === null ? 'silent' : `${tenths(lufs)} LUFS`; }

// The most the peak limiter may take, in dB (0: no limiting). A value out of range throws the
// message the user is shown.
function balanceLimit() {
  const field = $('#balance-limit');
  const text = field.value.trim();
  const db = text === '' ? 0 : Number(text);
  if (!(db >= 0 && db <= page.core.maxBalanceLimitDb)) {
    field.setAttribute('aria-invalid', 'true');
    throw new Error(`The peak limiting is 0 to ${page.core.maxBalanceLimitDb} dB, such as 6.`);
  }
  field.removeAttribute('aria-invalid');
  return db;
}

// The loudness target the options ask for: a number of LUFS, or null for the highest level
// every sound can reach. A target out of range throws the message the user is shown.
function balanceTarget() {
  if ($('#balance-target').value !== 'lufs') {
    $('#balance-lufs').removeAttribute('aria-invalid');
    return null;
  }
  const text = $('#balance-lufs').value.trim();
  const lufs = text === '' ? NaN : Number(text);
  if (!(lufs >= page.core.lowestBalanceTarget && lufs <= 0)) {
    $('#balance-lufs').setAttribute('aria-invalid', 'true');
    throw new Error(`The loudness target is ${page.core.lowestBalanceTarget} to 0 LUFS, such as -16.`);
  }
  $('#balance-lufs').removeAttribute('aria-invalid');
  return lufs;
}

// The balance record with the originals of `keys` dropped, for slots about to change:
// undefined when there is nothing to drop, null when no original is left.
function withoutOriginals(keys) {
  if (!page.balance || !keys.some((key) => key in page.balance.originals)) return undefined;
  const originals = { ...page.balance.originals };
  for (const key of keys) delete originals[key];
  if (!Object.keys(originals).length) return null;
  return { ...page.balance, originals,
    slots: page.balance.slots.filter((s) => !keys.includes(s.key)) };
}

// Keeps the balance that can be undone, and shows its figures per slot.
function setBalance(balance) {
  page.balance = balance;
  $('#undo-balance').disabled = !balance;
  const report = $('#balance-report');
  report.hidden = !balance;
  if (!balance) return;
  $('#balance-title').textContent =
    `Levels balanced to ${loudnessText(balance.targetLufs)}: loudness before, gain → after`;
  const list = $('#balance-slots');
  list.textContent = '';
  for (const figures of balance.slots) {
    const slot = page.core.slots.find((s) => s.key === figures.key);
    const item = document.createElement('li');
    item.dataset.balanceSlot = figures.key;
    item.classList.toggle('limited', figures.limited);
    const name = document.createElement('span');
    name.className = 'caption';
    name.textContent = slot.caption;
    // Below the floor a sound counts as silence: kept as it is, its loudness shown.
    const gain = figures.silent || figures.before === null ? 'kept' : `${signed(figures.gainDb)} dB`;
    const numbers = document.createElement('span');
    numbers.className = 'figures';
    const limiting = figures.limitingDb > 0
      ? `, peaks limited ${tenths(figures.limitingDb)} dB` : '';
    numbers.textContent = `${loudnessText(figures.before)}, ${gain} → ${loudnessText(figures.after)}` +
      limiting + (figures.limited ? ' ⚠' : '');
    if (figures.limited) numbers.title = 'As near as the peak limit allows: below the target';
    item.append(name, numbers);
    list.append(item);
  }
}

// The slot sounds in the prepared form a balance takes: a sound kept byte for byte (a
// playable file with metadata, say) is decoded by the browser and prepared as it is.
async function preparedSounds() {
  const core = page.core;
  const sounds = [];
  for (let i = 0; i < page.sounds.length; i++) {
    const sound = page.sounds[i];
    if (!sound || core.isPreparedForm(sound.bytes)) {
      sounds.push(sound?.bytes ?? null);
      continue;
    }
    let decoded;
    try {
      decoded = await unlessCancelled(decodeForSlot(sound.bytes.slice().buffer));
    } catch (e) {
      if (e instanceof Cancelled) throw e;
      throw new Error(`${core.slots[i].caption} (${sound.name}): this browser cannot read it as a sound.`);
    }
    sounds.push(await unlessCancelled(
      page.thread.prepare(decoded.channels, { normalize: false, fit: false }, -1)));
  }
  return sounds;
}

// Brings every slot's sound to one loudness, as brevik-cli balance does. The sounds the slots
// held before are kept with the balanced ones (the first balance's, when balanced again), so
// Undo balance gives them back, also after a reload.
async function balanceLevels() {
  const core = page.core;
  const target = balanceTarget();
  const limit = balanceLimit();
  if (!page.sounds.some(Boolean)) {
    say('There is nothing to balance: fill a slot first.', true);
    return;
  }
  say('Balancing the levels…');
  const result = await unlessCancelled(page.thread.balance(await preparedSounds(), target, limit));
  const originals = { ...(page.balance?.originals ?? {}) };
  const put = [];
  const slots = [];
  for (const figures of result.slots) {
    const { key } = core.slots[figures.slot];
    const sound = page.sounds[figures.slot];
    originals[key] ??= { ...sound, bytes: sound.bytes.slice() };
    delete originals[key].report;
    put.push({ key, name: `${sound.name.replace(/ \(balanced\)$/, '')} (balanced)`,
      bytes: figures.bytes });
    slots.push({ key, before: figures.before, gainDb: figures.gainDb, after: figures.after,
      limitingDb: figures.limitingDb, limited: figures.limited, silent: figures.silent });
  }
  const balance = { targetLufs: result.targetLufs, slots, originals };
  await keep({ put, balance }, 'The balanced sounds');
  setBalance(balance);
  for (const [n, figures] of result.slots.entries()) {
    page.sounds[figures.slot] = { name: put[n].name, bytes: put[n].bytes };
    showSlot(figures.slot);
  }
  page.audition.slotsChanged();
  say(balanceSummary(result, slots, limit), result.reached < result.sounds);
}

// What a balance reached, as every face of Brevik says it: how many sounds reached the
// loudness, how far apart they are after, and the ones that could not reach it.
function balanceSummary(result, slots, limit) {
  const core = page.core;
  const plural = (n, word) => `${n} ${word}${n === 1 ? '' : 's'}`;
  const silent = slots.length - result.sounds;
  // Dither or a stray click raised to the kit's level would only be noise: named, kept.
  const quiet = slots.filter((s) => s.silent && s.before !== null).map((s) =>
    `${core.slots.find((t) => t.key === s.key).caption} (${loudnessText(s.before)})`);
  const named = quiet.length ? ` Below ${core.silenceFloorLufs} LUFS, counted as silence and ` +
    `copied unchanged: ${quiet.join(', ')}.` : '';
  const left = (silent
    ? ` ${plural(silent, 'silent sound')} left as ${silent === 1 ? 'it is' : 'they are'}.` : '') + named;
  if (result.sounds === 0) {
    return `No sound could be balanced: ${silent === 1 ? 'the only sound is' : 'every sound is'} silent.${named}`;
  }
  const span = result.sounds === 1 ? '' : ` After balancing they span ${tenths(result.lowest)} ` +
    `to ${loudnessText(result.highest)} (${tenths(result.spread)} LU).`;
  if (result.reached === result.sounds) {
    return `${plural(result.sounds, 'sound')} balanced to ${loudnessText(result.targetLufs)}.` +
      `${span}${left}`;
  }
  const limited = slots.filter((s) => s.limited).map((s) =>
    `${core.slots.find((t) => t.key === s.key).caption} (${loudnessText(s.after)})`);
  const even = limit > 0 ? ` even with ${tenths(limit)} dB of limiting` : '';
  const target = loudnessText(result.targetLufs);
  return `${result.reached} of ${plural(result.sounds, 'sound')} reached ${target}.${span} ` +
    `Not loud enough for ${target} without a peak above ` +
    `${core.balancePeakDbfs} dBFS${even}, brought as near as that allows: ${limited.join(', ')}.${left}`;
}

// Gives every balanced slot its sound from before the balance back.
async function undoBalance() {
  const balance = page.balance;
  if (!balance) return;
  const entries = Object.entries(balance.originals);
  await keep({ put: entries.map(([key, original]) => slotRecord(key, original)), balance: null },
    'The sounds from before the balance');
  setBalance(null);
  for (const [key, original] of entries) {
    const index = page.core.slots.findIndex((s) => s.key === key);
    page.sounds[index] = soundOfRecord(original);
    showSlot(index);
  }
  page.audition.slotsChanged();
  say(`Balance undone: ${entries.length} slot${entries.length === 1 ? '' : 's'} ` +
    'hold their sounds from before it again.');
}

// ---- The image jobs ----

// The image's name, kept in this browser as the slots it names are.
const IMAGE_NAME = 'brevik-image-name';

function keepImageName() {
  try { localStorage.setItem(IMAGE_NAME, $('#image-name').value); } catch { /* kept for now only */ }
}

// The image file's name as the field gives it, without what no file name may hold.
function imageFileName() {
  const name = $('#image-name').value.trim().replace(/\.bin$/i, '')
    .replace(/[\\/:*?"<>|\x00-\x1f]/g, '_');
  return `${name || 'brevik'}.bin`;
}

// The image of the slots as they are now, with the page's encoding: built on the core's thread
// when they have changed since the last one (nothing is built for 24 empty slots until asked
// for).
function imageOfSlots(evenEmpty = false) {
  const sounds = soundBytes();
  if (!page.thread || (!evenEmpty && !sounds.some(Boolean))) return null;
  const same = page.image && page.image.encoding === page.encoding &&
    page.image.sounds.every((bytes, i) => bytes === sounds[i]);
  if (!same) {
    // The cuts named are those of the image offered last: not of these slots.
    showCuts([]);
    const sizes = page.sounds.map((sound) => (sound ? wholeSize(sound) : 0));
    // The file to offer made with the image, for the click to find it ready.
    const built = page.thread.build(sounds, page.encoding, sizes).then(({ image, failed, cuts }) =>
      ({ file: new Blob([image], { type: 'application/octet-stream' }), size: image.length, failed,
        cuts }));
    built.catch(() => {});  // told when the image is asked for
    page.image = { sounds, encoding: page.encoding, built };
  }
  return page.image.built;
}

// Lists the slots an image cut at their end ([{ slot, text }], the core's words), or nothing.
function showCuts(cuts) {
  const list = $('#build-cuts-list');
  list.textContent = '';
  for (const { slot, text } of cuts) {
    const item = document.createElement('li');
    item.dataset.cutSlot = page.core.slots[slot].key;
    item.textContent = text;
    list.append(item);
  }
  $('#build-cuts').hidden = cuts.length === 0;
}

async function buildImage(clickedAt = performance.now()) {
  const { file, size, failed, cuts } = await unlessCancelled(imageOfSlots(true));
  const fileName = imageFileName();
  download(file, fileName);
  timed('brevik: build clicked to image offered', clickedAt);
  const ms = Math.round(performance.now() - clickedAt);
  const missing = failed.map((i) => page.core.slots[i].caption);
  const filled = page.sounds.filter(Boolean).length;
  const cut = cuts.length ? ` ${cuts.length} sound${cuts.length === 1 ? ' is' : 's are'} longer ` +
    `than ${cuts.length === 1 ? 'its slot' : 'their slots'} and cut, as listed below.` : '';
  say(`EPROM image built (27C400, ${numberText(size)} bytes, ${filled} of 24 slots, ` +
      `${encodingLabel(page.encoding)} encoding) in ${ms} ms: ${fileName}.${cut}` +
      (missing.length ? ` Silent, could not be read: ${missing.join(', ')}.` : ''),
      missing.length > 0);
  showCuts(cuts);
}

// ---- The encoding ----

// The encoding as the choice beside Build names it: "Nearest level".
function encodingLabel(name) {
  const option = [...$('#encoding').options].find((o) => o.value === name);
  return (option?.textContent ?? name).replace(/\s*\(.*\)$/, '');
}

// Shows the slots, the audition and the choice with `name` as the page's encoding.
function showEncoding(name) {
  page.encoding = name;
  $('#encoding').value = name;
  page.sounds.forEach((sound, index) => { if (sound) showSlot(index); });
  page.audition?.slotsChanged();
}

// The encoding chosen beside Build, kept with the slots; the choice goes back when the
// browser will not keep it.
async function chooseEncoding() {
  const name = $('#encoding').value;
  if (name === page.encoding) return;
  try {
    await keep({ encoding: name }, 'The encoding');
  } catch (e) {
    $('#encoding').value = page.encoding;
    throw e;
  }
  showEncoding(name);
  say(`Encoding: ${encodingLabel(name)}. The slots show and play it, and Build writes it.`);
}

function chooseBank(imageName) {
  const dialog = $('#bank-dialog');
  $('#bank-dialog-text').textContent =
    `${imageName} is a 27C160 image of four banks. Open which one?`;
  return new Promise((resolve) => {
    dialog.addEventListener('close', () => resolve(Number(dialog.returnValue) || 0), { once: true });
    dialog.returnValue = '0';
    dialog.showModal();
  });
}

async function openImage(file) {
  const core = page.core;
  const bytes = new Uint8Array(await file.arrayBuffer());
  const { kind, text } = core.judge(bytes);
  let bank = 0;
  if (kind === '27C160') {
    bank = await chooseBank(file.name);
    if (!bank) return;
  } else if (kind !== '27C400') {
    throw new Error(`${file.name} is a ${text}, not a 27C400 or 27C160 image (524,288 or 2,097,152 bytes).`);
  }
  if (page.sounds.some(Boolean) &&
      !window.confirm(`Opening ${file.name} replaces the sounds in all 24 slots. Go on?`)) {
    return;
  }
  const { sounds, approximated, foreignHeaderWords, encoding } =
    await unlessCancelled(page.thread.extract(bytes, file.name, bank));
  const source = bank ? `${file.name} bank ${bank}` : file.name;
  // Each slot keeps a copy of its own bytes, not a view of the buffer all of them share.
  const opened = sounds.map((s, i) => (s ? { name: `${core.slots[i].key} from ${source}`,
    bytes: s.slice() } : null));
  // All 24 slots in one change, with the encoding that builds them back into the image: the
  // image is kept whole, or nothing changes.
  await setSlots(opened.map((sound, index) => ({ index, sound })), `${source} in the slots`,
    undefined, encoding);
  // What the core found that a rebuilt image will not have, as brevik-cli extract tells it.
  const notes = [];
  approximated.forEach((n, i) => {
    if (n) {
      notes.push(`${core.slots[i].caption}: ${numberText(n)} sample${n === 1 ? '' : 's'} ` +
        "approximated (words Brevik's encoder never writes).");
    }
  });
  if (foreignHeaderWords) {
    notes.push(`The header differs from Brevik's in ${numberText(foreignHeaderWords)} ` +
      `word${foreignHeaderWords === 1 ? '' : 's'}; a rebuilt image has Brevik's silent header.`);
  }
  // The image built from these slots is offered under the name of the one opened.
  $('#image-name').value = file.name.replace(/\.[^.]*$/, '') + (bank ? `-bank${bank}` : '');
  keepImageName();
  say([`Opened ${source}: ${opened.filter(Boolean).length} slots hold a sound; built with the ` +
    `${encodingLabel(encoding)} encoding, which Build now writes.`, ...notes].join(' '),
    notes.length > 0);
}

async function joinImages() {
  const files = [1, 2, 3, 4].map((n) => $(`#join-bank-${n}`).files[0]);
  // A bank left out is the core's to refuse, in the desktop program's words.
  const banks = await Promise.all(
    files.map(async (f) => (f ? new Uint8Array(await f.arrayBuffer()) : null)));
  const image = page.core.join(banks, files.map((f) => f?.name ?? ''));
  download(image, 'brevik-27C160.bin');
  say(`27C160 image joined (${numberText(image.length)} bytes): brevik-27C160.bin.`);
}

async function clearAll() {
  if (!page.sounds.some(Boolean)) return;
  if (!window.confirm('Empty all 24 slots? The sounds kept in this browser are removed too.')) return;
  // The slots shown, which are the slots kept: a sound another tab adds meanwhile stays.
  const shown = page.core.slots.filter((_, i) => page.sounds[i]).map((s) => s.key);
  await keep({ remove: shown, balance: null }, 'Clearing the slots');
  for (let i = 0; i < page.sounds.length; i++) {
    page.sounds[i] = null;
    showSlot(i);
  }
  setBalance(null);
  page.audition.slotsChanged();
  say('All 24 slots are empty.');
}

async function restoreSlots() {
  const records = await page.store.all();
  let restored = 0;
  const trimmed = [];
  for (const record of records) {
    const index = page.core.slots.findIndex((s) => s.key === record.key);
    if (index < 0 || !record.bytes) continue;
    const sound = soundOfRecord(record);
    if (slotSoundPastItsRoom(index, sound.bytes, record.name)) {
      sound.size = sound.bytes.length;
      sound.bytes = sound.bytes.slice(0, WAV_HEADER_BYTES + page.core.slots[index].capacityBytes);
      trimmed.push(slotRecord(record.key, sound));
    }
    page.sounds[index] = sound;
    showSlot(index);
    restored++;
  }
  // Kept again as they are now; a failure leaves the longer records, which build the same.
  if (trimmed.length) page.store.change({ put: trimmed }).catch((e) => console.error(e));
  return restored;
}

// True for a sound kept whole by an earlier version of the page: one the slot takes byte for
// byte, longer than its header and what the slot has room for. A prepared sound (never longer
// than the longest preparation) is kept whole: a balance takes it as it is.
function slotSoundPastItsRoom(index, bytes, name) {
  const core = page.core;
  const room = WAV_HEADER_BYTES + core.slots[index].capacityBytes;
  if (bytes.length <= room || !core.isSlotSound(index, bytes.subarray(0, room), name)) return false;
  return bytes.length > WAV_HEADER_BYTES + 2 * core.maxPreparedSamples || !core.isPreparedForm(bytes);
}

// Another tab changed the slots: shows what the store holds now, slot by slot, with its
// balance and encoding.
async function showStoredSlots() {
  page.othersChanged = false;
  const records = new Map((await page.store.all()).map((r) => [r.key, r]));
  const balance = await keptBalance();
  const encoding = await keptEncoding();
  page.core.slots.forEach((slot, index) => {
    const record = records.get(slot.key);
    const sound = record?.bytes ? soundOfRecord(record) : null;
    const shown = page.sounds[index];
    if (!sound && !shown) return;
    if (sound && shown && sound.name === shown.name && sound.size === shown.size &&
        sameBytes(sound.bytes, shown.bytes)) return;
    page.sounds[index] = sound;
    showSlot(index);
  });
  if (encoding !== page.encoding) showEncoding(encoding);
  setBalance(balance);
  page.audition.slotsChanged();
  say('Slots changed in another tab of this page: they are shown as kept.');
}

function sameBytes(a, b) {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

// The encoding kept with the slots, or the core's default before one was chosen.
async function keptEncoding() {
  const name = await page.store.encoding();
  return page.core.encodings.includes(name) ? name : page.core.defaultEncoding;
}

// The balance kept from the last visit, without originals of slots the page does not have.
async function keptBalance() {
  const balance = await page.store.balance();
  if (!balance) return null;
  const known = new Set(page.core.slots.map((s) => s.key));
  const originals = Object.fromEntries(Object.entries(balance.originals).filter(([key, o]) =>
    known.has(key) && o?.bytes));
  if (!Object.keys(originals).length) return null;
  return { ...balance, originals, slots: (balance.slots ?? []).filter((s) => s.key in originals) };
}

// ---- What the browser keeps beside the slots ----

// The loudness field counts only with its choice (which a reload may have kept).
function showBalanceTarget() {
  $('#balance-lufs').disabled = $('#balance-target').value !== 'lufs';
}

// The settings kept (at the start, or after another tab changed them), shown with what
// follows from them.
async function restoreSettings() {
  try {
    applySettings(await page.store.settings());
  } catch (e) {
    console.error(e);
  }
  showPitch();
  showBalanceTarget();
}

async function keepSettings() {
  try {
    await page.store.putSettings(readSettings());
  } catch (e) {
    say(`Your settings could not be kept (${storageReason(e)}): they hold until you leave the page.`, true);
  }
}

// Everything the page shows, for a store emptied under it to keep again.
function shownToKeep() {
  const put = [];
  page.core.slots.forEach((slot, index) => {
    if (page.sounds[index]) put.push(slotRecord(slot.key, page.sounds[index]));
  });
  return { put, balance: page.balance, encoding: page.encoding,
    pattern: page.audition?.patternText(), settings: readSettings() };
}

// What befalls the store, said where no other message replaces it.
function storeNews(news) {
  const texts = {
    blocked: 'Another tab holds an older version of this page open: close or reload it, and ' +
      'this one starts.',
    versionchange: 'A newer version of this page was opened in another tab: this tab has let go ' +
      'of what the browser keeps for it, so that the other can start, and keeps nothing more. ' +
      'Reload this tab to use the new version.',
    reopened: "This browser's data for the page was cleared while it was open: the slots, the " +
      'pattern and the settings shown are kept again.',
    lost: "This browser's data for the page was cleared while it was open, and the page cannot " +
      `keep anything again (${news.lost}): reload the page. Until then nothing you change is kept.`,
  };
  const [what] = Object.keys(news);
  const element = $('#store-news');
  element.textContent = texts[what];
  element.classList.toggle('problem', what !== 'reopened');
  element.hidden = false;
}

// Files picked by Enter too, not only by Space or a click.
function enterOpensPickers() {
  document.addEventListener('keydown', (e) => {
    if (e.key !== 'Enter' || !e.target.matches?.('input[type=file]') || e.target.disabled) return;
    e.preventDefault();
    e.target.click();
  });
}

async function start() {
  keepOffline({ before: () => page.flushSettings?.() });
  enterOpensPickers();
  try {
    page.core = await Core.load();
    page.thread = new CoreThread(page.core);
    // Where the core's long jobs run, for whoever looks at the page: a worker, once it has
    // started, or the page itself.
    document.body.dataset.coreThread = page.thread.worker ? 'starting' : 'page';
    page.thread.onReady = () => { document.body.dataset.coreThread = 'worker'; };
    page.thread.onFallback = () => { document.body.dataset.coreThread = 'page'; };
  } catch (e) {
    say(`The encoder could not be loaded: ${e.message || e}`, true);
    return;
  }
  page.store = await SlotStore.open(storeNews);
  $('#store-news').hidden = true;
  page.store.shown = shownToKeep;
  $('#opt-normalize-db').min = String(page.core.lowestNormalizeDbfs);
  const pitch = $('#opt-pitch');
  pitch.min = String(-page.core.maxPitchSemitones);
  pitch.max = String(page.core.maxPitchSemitones);
  pitch.addEventListener('input', showPitch);
  $('#opt-fit').addEventListener('change', showPitch);
  showPitch();
  $('#balance-lufs').min = String(page.core.lowestBalanceTarget);
  $('#balance-peak').textContent = String(page.core.balancePeakDbfs);
  $('#balance-limit').max = String(page.core.maxBalanceLimitDb);
  await restoreSettings();
  $('#balance-target').addEventListener('change', () => {
    showBalanceTarget();
    if (!$('#balance-lufs').disabled) $('#balance-lufs').focus();
  });
  buildRows();
  // Slots the browser kept but cannot give back leave the page empty, and say so.
  let restored = 0;
  let unread = null;
  page.encoding = page.core.defaultEncoding;
  try {
    page.balance = await keptBalance();
    page.encoding = await keptEncoding();
    $('#encoding').value = page.encoding;
    restored = await restoreSlots();
  } catch (e) {
    console.error(e);
    unread = e?.message || String(e);
  }
  setBalance(page.balance);
  page.audition = new Audition({ core: page.core, sounds: soundBytes,
    encoding: () => page.encoding, store: page.store, say: sayKit, panelColour });
  // A change kept by another tab is shown at once, or after the job running here.
  page.store.onOtherChange((what) => {
    if (what === 'pattern') page.audition.showKept().catch((e) => console.error(e));
    else if (what === 'settings') restoreSettings();
    else {
      page.othersChanged = true;
      if (!page.busy) job(showStoredSlots);
    }
  });
  await page.audition.start(download);
  // The controls that need the encoder, disabled until now.
  for (const id of ['image-name', 'encoding', 'open-image', 'show-join', 'clear-all',
    'audition-clear', 'audition-open', 'audition-save']) $(`#${id}`).disabled = false;
  try {
    const name = localStorage.getItem(IMAGE_NAME);
    if (name !== null) $('#image-name').value = name;
  } catch { /* the name the page starts with */ }
  $('#image-name').addEventListener('input', keepImageName);
  updateButtons();

  onPress($('#build-image'), (e) => buildImage(e.timeStamp));
  $('#encoding').addEventListener('change', () => job(chooseEncoding));
  const open = $('#open-image');
  open.addEventListener('change', () => {
    const file = open.files[0];
    open.value = '';
    if (!file) return;
    // An image replaces every slot: it waits for no sound being read, it is chosen again.
    if (page.busy) say(`${file.name} was not opened: open it again once the page is done.`, true);
    else job(() => openImage(file));
  });
  page.flushSettings = watchSettings(keepSettings);
  $('#show-join').addEventListener('click', () => {
    const section = $('#join');
    section.hidden = !section.hidden;
    $('#show-join').setAttribute('aria-expanded', String(!section.hidden));
    if (!section.hidden) $('#join-bank-1').focus();
  });
  onPress($('#join-images'), joinImages);
  onPress($('#clear-all'), clearAll);
  $('#cancel-job').addEventListener('click', cancelJob);
  onPress($('#balance'), balanceLevels);
  onPress($('#undo-balance'), undoBalance);
  onPress($('#audition-play'), () => page.audition.play(), sayKit);
  $('#audition-stop').addEventListener('click', () => {
    page.audition.stop();
    updateButtons();
  });
  const openPattern = $('#audition-open');
  openPattern.addEventListener('change', () => {
    const file = openPattern.files[0];
    openPattern.value = '';
    if (file) job(() => page.audition.open(file), sayKit);
  });
  onPress($('#audition-download'), async () => page.audition.download(download), sayKit);

  // A private window forgets what it kept when it closes, and says nothing of being one.
  const kept = page.store.persistent
    ? 'Your slots are kept in this browser (a private window forgets them when it closes).'
    : 'This browser does not let the page keep your slots: they will not be kept, and are ' +
      'lost when you leave.';
  const longest = page.core.maxPreparedSamples / SLOT_RATE;
  $('#limits').textContent = `A sound is converted up to ${longest} seconds long at 31250 Hz; ` +
    `31250 Hz mono 16-bit WAV files of any length go in as they are, cut to their slot; a ` +
    'longer file is refused before it is read, by the length its headers give; one whose headers ' +
    `do not say it is read up to ${numberText(UNKNOWN_LENGTH_BYTES)} bytes.`;
  const news = updatedJustNow() ? 'Updated to the new version of the page. ' : '';
  if (unread !== null) say(`${news}The slots kept in this browser could not be read (${unread}).`, true);
  else {
    say(news + (restored ? `${restored} slot${restored === 1 ? '' : 's'} restored from your last visit. ${kept}`
      : `Ready. Choose or drop a sound on a slot. ${kept}`));
  }
  document.body.dataset.ready = 'true';
}

start();
