// The page: 24 slot rows as the desktop program shows them, the image jobs, and the kit
// audition under the slots (audition.js). The core does the checks, the encoding, the
// building, the joining, the extracting and the rendering.
import { Core } from './core.js';
import { SlotStore } from './store.js';
import { Audition } from './audition.js';
import { decodeToMono31250, playWav } from './sound.js';

// The desktop program's panel colours, repeating from panel 1: sky blue, silver, money green.
const PANEL_COLOURS = ['rgb(166, 202, 240)', 'rgb(192, 192, 192)', 'rgb(192, 220, 192)'];

const $ = (selector, root = document) => root.querySelector(selector);

const page = {
  core: null,
  store: null,
  rows: [],      // per slot in screen order: the row element
  sounds: [],    // per slot: { name, bytes } or null
  audition: null,
  busy: false,
};

function panelColour(panel) { return PANEL_COLOURS[(panel - 1) % 3]; }

function soundBytes() { return page.sounds.map((sound) => sound?.bytes ?? null); }

// The status line above the slots; the kit audition has its own, beside its grid.
function say(text, problem = false, status = $('#status')) {
  status.textContent = text;
  status.classList.toggle('problem', problem);
  status.setAttribute('role', problem ? 'alert' : 'status');
}

function download(bytes, name) {
  const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}

function numberText(n) { return n.toLocaleString('en-US'); }

function sayKit(text, problem = false) { say(text, problem, $('#audition-status')); }

// One job at a time: the buttons wait while a sound is converted or an image built. A failure
// is told on the status line `report` writes.
async function job(work, report = say) {
  if (page.busy) return;
  page.busy = true;
  document.body.setAttribute('aria-busy', 'true');
  try {
    await work();
  } catch (e) {
    console.error(e);
    report(e.message || String(e), true);
  } finally {
    page.busy = false;
    document.body.removeAttribute('aria-busy');
    updateButtons();
  }
}

function updateButtons() {
  $('#build-image').disabled = !page.core;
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
    input.addEventListener('change', () => {
      const files = [...input.files];
      input.value = '';
      if (files.length) job(() => fillSlots(index, files));
    });
    const play = $('.play', row);
    play.setAttribute('aria-label', `Play ${slot.caption} as the machine will play it`);
    play.addEventListener('click', () => job(() => playSlot(index)));
    const clear = $('.clear', row);
    clear.setAttribute('aria-label', `Clear ${slot.caption}`);
    clear.addEventListener('click', () => job(() => clearSlot(index)));
    row.addEventListener('dragover', (e) => {
      if (!e.dataTransfer || ![...e.dataTransfer.types].includes('Files')) return;
      e.preventDefault();
      row.classList.add('drop-target');
    });
    row.addEventListener('dragleave', () => row.classList.remove('drop-target'));
    row.addEventListener('drop', (e) => {
      e.preventDefault();
      row.classList.remove('drop-target');
      const files = [...(e.dataTransfer?.files ?? [])];
      if (files.length) job(() => fillSlots(index, files));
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
  const report = page.core.analyze(index, sound.bytes, sound.name);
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
  marks.textContent = report.marks.length ? `⚠ ${report.marks.join(', ')}` : peak;
  marks.title = report.notes.join('\n');
}

// Puts a file's sound into a slot: a 31250 Hz mono 16-bit WAV file byte for byte, anything
// else decoded by the browser and prepared by the core. The slot is untouched on failure.
async function soundForSlot(index, file) {
  const bytes = new Uint8Array(await file.arrayBuffer());
  const core = page.core;
  if (core.isSlotSound(index, bytes, file.name)) return { name: file.name, bytes };
  let mono;
  try {
    mono = await decodeToMono31250(bytes);
  } catch {
    throw new Error(`${file.name}: this browser cannot read it as a sound.`);
  }
  const options = {
    normalize: $('#opt-normalize').checked,
    normalizeDbfs: Number($('#opt-normalize-db').value),
    fit: $('#opt-fit').checked,
  };
  return { name: `${file.name} (converted)`, bytes: core.prepare(mono, options, index) };
}

async function setSlot(index, sound) {
  const key = page.core.slots[index].key;
  if (sound) {
    await page.store.put({ key, name: sound.name, bytes: sound.bytes });
  } else {
    await page.store.remove(key);
  }
  page.sounds[index] = sound;
  showSlot(index);
  page.audition?.slotsChanged();
}

// Several files fill the slot and the ones after it, in screen order.
async function fillSlots(first, files) {
  const count = Math.min(files.length, page.core.slots.length - first);
  const failed = [];
  for (let i = 0; i < count; i++) {
    const slot = page.core.slots[first + i];
    say(`Reading ${files[i].name} into ${slot.caption}…`);
    try {
      await setSlot(first + i, await soundForSlot(first + i, files[i]));
    } catch (e) {
      failed.push(e.message);
    }
  }
  const skipped = files.length - count;
  const parts = [];
  if (count - failed.length > 0) {
    parts.push(`${count - failed.length} sound${count - failed.length === 1 ? '' : 's'} added.`);
  }
  if (skipped > 0) parts.push(`${skipped} file${skipped === 1 ? '' : 's'} left over: no slot after China.`);
  parts.push(...failed);
  say(parts.join(' '), failed.length > 0 || skipped > 0);
}

async function clearSlot(index) {
  await setSlot(index, null);
  say(`${page.core.slots[index].caption} is empty.`);
}

async function playSlot(index) {
  if (!page.sounds[index]) return;
  const sound = page.sounds[index];
  await playWav(page.core.heard(index, sound.bytes, sound.name));
  say(`Playing ${page.core.slots[index].caption} as the machine will play it.`);
}

// ---- The image jobs ----

async function buildImage() {
  const started = performance.now();
  const { image, failed } = page.core.build(soundBytes());
  download(image, 'brevik.bin');
  const ms = Math.round(performance.now() - started);
  const missing = failed.map((i) => page.core.slots[i].caption);
  const filled = page.sounds.filter(Boolean).length;
  say(`EPROM image built (27C400, ${numberText(image.length)} bytes, ${filled} of 24 slots) ` +
      `in ${ms} ms: brevik.bin.` + (missing.length ? ` Silent, could not be read: ${missing.join(', ')}.` : ''),
      missing.length > 0);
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
  const { sounds, approximated } = core.extract(bytes, file.name, bank);
  const source = bank ? `${file.name} bank ${bank}` : file.name;
  for (let i = 0; i < sounds.length; i++) {
    const key = core.slots[i].key;
    await setSlot(i, sounds[i] ? { name: `${key} from ${source}`, bytes: sounds[i] } : null);
  }
  const odd = approximated.reduce((a, b) => a + b, 0);
  say(`Opened ${source}: ${sounds.filter(Boolean).length} slots hold a sound.` +
      (odd ? ` ${numberText(odd)} words the encoder never writes were taken as its nearest word.` : ''));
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
  for (let i = 0; i < page.sounds.length; i++) {
    page.sounds[i] = null;
    showSlot(i);
  }
  await page.store.clear();
  page.audition.slotsChanged();
  say('All 24 slots are empty.');
}

async function restoreSlots() {
  const records = await page.store.all();
  let restored = 0;
  for (const record of records) {
    const index = page.core.slots.findIndex((s) => s.key === record.key);
    if (index < 0 || !record.bytes) continue;
    const bytes = new Uint8Array(record.bytes);
    page.sounds[index] = { name: record.name, bytes };
    showSlot(index);
    restored++;
  }
  return restored;
}

async function start() {
  try {
    page.core = await Core.load();
  } catch (e) {
    say(`The encoder could not be loaded: ${e.message || e}`, true);
    return;
  }
  page.store = await SlotStore.open();
  $('#opt-normalize-db').min = String(page.core.lowestNormalizeDbfs);
  buildRows();
  const restored = await restoreSlots();
  page.audition = new Audition({ core: page.core, sounds: soundBytes, store: page.store,
    say: sayKit, panelColour });
  await page.audition.start(download);
  updateButtons();

  $('#build-image').addEventListener('click', () => job(buildImage));
  const open = $('#open-image');
  open.addEventListener('change', () => {
    const file = open.files[0];
    open.value = '';
    if (file) job(() => openImage(file));
  });
  $('#show-join').addEventListener('click', () => {
    const section = $('#join');
    section.hidden = !section.hidden;
    $('#show-join').setAttribute('aria-expanded', String(!section.hidden));
    if (!section.hidden) $('#join-bank-1').focus();
  });
  $('#join-images').addEventListener('click', () => job(joinImages));
  $('#clear-all').addEventListener('click', () => job(clearAll));
  $('#audition-play').addEventListener('click', () => job(() => page.audition.play(), sayKit));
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
  $('#audition-download').addEventListener('click', () =>
    job(async () => page.audition.download(download), sayKit));

  const kept = page.store.persistent
    ? 'Your slots are kept in this browser.'
    : 'This browser does not let the page keep your slots: they are lost when you leave.';
  say(restored ? `${restored} slot${restored === 1 ? '' : 's'} restored from your last visit. ${kept}`
    : `Ready. Choose or drop a sound on a slot. ${kept}`);
  document.body.dataset.ready = 'true';
}

start();
