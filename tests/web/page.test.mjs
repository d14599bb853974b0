// The web page in Debian's headless Chromium: sounds in through the file inputs and by a drop,
// images out through the download, each compared with what the Linux brevik-cli makes of the
// same files.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { chromium } from 'playwright-core';

import { cli, cliBalance, cliBuild, cliBuildSaying, cliRender, drum, makeWav, samplesOf, sine,
  wavSamples } from './fixtures.mjs';

const SITE = path.resolve(process.env.BREVIK_SITE ?? 'build-web/site');
const CLI = path.resolve(process.env.BREVIK_CLI ?? 'build-web/linux-cli/src/cli/brevik-cli');
const CHROMIUM = process.env.BREVIK_CHROMIUM ?? '/usr/bin/chromium';
const IMAGE_BYTES = 524288;

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.svg': 'image/svg+xml', '.png': 'image/png',
  '.webmanifest': 'application/manifest+json' };
// What make web runs on the assembled site to name its offline cache.
const STAMP = path.resolve(import.meta.dirname, '../../scripts/stamp-site');
const AXE = path.resolve(import.meta.dirname, '../../node_modules/axe-core/axe.min.js');

let server;
let baseUrl;
let browser;
let work;
let slots;  // brevik-cli slots: { KEY: { first, end } } in words

function serve(root) {
  return http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const file = path.join(root, name === '/' ? 'index.html' : name);
    if (!file.startsWith(root) || !fs.existsSync(file)) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] ?? 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  });
}

before(async () => {
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'brevik-web-'));
  server = serve(SITE);
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  baseUrl = `http://127.0.0.1:${server.address().port}/`;
  browser = await chromium.launch({
    executablePath: CHROMIUM,
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  slots = {};
  for (const line of cli(CLI, 'slots').trim().split('\n').slice(1)) {
    const f = line.trim().split(/\s+/);
    slots[f[0]] = { first: Number(f.at(-2)), end: Number(f.at(-1)) };
  }
});

after(async () => {
  await browser?.close();
  server?.close();
  fs.rmSync(work, { recursive: true, force: true });
});

// A fresh browser profile (its own IndexedDB) with the page at `url` loaded and its encoder
// ready; `init` (given `initArg`) runs in the page before the page's own scripts.
async function openPage({ url = baseUrl, init = null, initArg, viewport = LAPTOP } = {}) {
  const { context, page, problems } = await openAt(viewport);
  if (init) await context.addInitScript(init, initArg);
  await page.goto(url);
  await page.waitForSelector('body[data-ready="true"]');
  return { context, page, problems };
}

// A fresh browser profile of a screen's size (and `options`), with an empty tab.
async function openAt(viewport, options = {}) {
  const context = await browser.newContext({ viewport, ...options });
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(e.message));
  page.on('dialog', (d) => d.accept());
  return { context, page, problems };
}

const PHONE = { width: 390, height: 844 };
const LAPTOP = { width: 1366, height: 768 };

function row(page, key) { return page.locator(`[data-slot="${key}"]`); }

async function idle(page) {
  await page.waitForFunction(() => !document.body.hasAttribute('aria-busy'));
}

async function choose(page, key, file) {
  await row(page, key).locator('input[type=file]').setInputFiles(file);
  await page.waitForFunction((k) => document.querySelector(`[data-slot="${k}"]`)
    .classList.contains('filled'), key);
  await idle(page);
}

// Files dropped on a row as the desktop's file manager would drop them.
async function drop(page, key, files) {
  const payload = files.map((f) => ({ name: path.basename(f),
    data: fs.readFileSync(f).toString('base64') }));
  await page.evaluate(({ k, items }) => {
    const transfer = new DataTransfer();
    for (const item of items) {
      const bytes = Uint8Array.from(atob(item.data), (c) => c.charCodeAt(0));
      transfer.items.add(new File([bytes], item.name, { type: 'audio/wav' }));
    }
    const target = document.querySelector(`[data-slot="${k}"]`);
    for (const type of ['dragenter', 'dragover', 'drop']) {
      target.dispatchEvent(new DragEvent(type, { dataTransfer: transfer, bubbles: true,
        cancelable: true }));
    }
  }, { k: key, items: payload });
  await page.waitForFunction(() => document.body.hasAttribute('aria-busy') ||
    /added/.test(document.querySelector('#status').textContent));
  await idle(page);
}

// Clicks and returns the bytes and name of the file the page offers.
async function downloadFrom(page, selector) {
  const [download] = await Promise.all([page.waitForEvent('download'), page.click(selector)]);
  const file = path.join(work, `download-${Date.now()}-${download.suggestedFilename()}`);
  await download.saveAs(file);
  return { name: download.suggestedFilename(), bytes: fs.readFileSync(file) };
}

function writeFixture(name, bytes) {
  const file = path.join(work, name);
  fs.writeFileSync(file, bytes);
  return file;
}

function slotBytes(image, key) {
  return image.subarray(slots[key].first * 2, slots[key].end * 2);
}

// The slot records as the page keeps them in the browser, read in the page: [{ key, name,
// bytes (a Uint8Array) }], those kept together in the kit store and those kept alone.
function readStoredRecords() {
  return new Promise((resolve, reject) => {
    const open = indexedDB.open('brevik');
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const db = open.result;
      const tx = db.transaction(['slots', 'kit']);
      let together;
      let alone;
      tx.objectStore('kit').get('slots').onsuccess = (e) => { together = e.target.result ?? {}; };
      tx.objectStore('slots').getAll().onsuccess = (e) => { alone = e.target.result; };
      tx.onabort = () => reject(tx.error);
      tx.oncomplete = () => {
        db.close();
        resolve([...Object.values(together), ...alone]);
      };
    };
  });
}

// The slots as the page keeps them in the browser: { KEY: { name, bytes, buffer (the size of
// the buffer its bytes are a view of) } }.
async function storedSlots(page) {
  const records = await page.evaluate(`(${readStoredRecords})().then((records) => records.map(
    (r) => ({ key: r.key, name: r.name, bytes: [...r.bytes], buffer: r.bytes.buffer.byteLength })))`);
  return Object.fromEntries(records.map((r) => [r.key,
    { name: r.name, bytes: Buffer.from(r.bytes), buffer: r.buffer }]));
}

async function reload(page) {
  await page.reload();
  await page.waitForSelector('body[data-ready="true"]');
}

async function filledKeys(page) {
  return page.locator('.slot.filled').evaluateAll((rows) => rows.map((r) => r.dataset.slot));
}

describe('the page builds the image brevik-cli builds', () => {
  // Sounds at 31250 Hz mono 16-bit go in byte for byte, whatever else the file holds: the
  // builder reads past the 44-byte header exactly as brevik-cli does.
  const ready = {
    BD1: { frames: 3000 },
    SD2: { frames: 20000 },  // longer than its 32,768-byte slot: cut off
    Clps: { frames: 4000, before: 'metadata before the samples' },
    HHOP: { frames: 9000, after: 'metadata after the samples' },
    Chna: { frames: 16384 },  // exactly full
  };
  const dropped = { TomH: 5000, TomM: 6100 };  // dropped together on Tom Hi
  let files;
  let page;
  let context;
  let problems;
  let firstImage;

  before(async () => {
    files = {};
    let seed = 1;
    for (const [key, spec] of Object.entries(ready)) {
      files[key] = writeFixture(`${key.toLowerCase()}.wav`, makeWav({ rate: 31250,
        channels: [drum(spec.frames, seed++)], before: spec.before, after: spec.after }));
    }
    for (const [key, frames] of Object.entries(dropped)) {
      files[key] = writeFixture(`${key.toLowerCase()}.wav`,
        makeWav({ rate: 31250, channels: [drum(frames, seed++, 0.5)] }));
    }
    ({ page, context, problems } = await openPage());
  });

  after(async () => { await context?.close(); });

  test('24 rows in the desktop order, in eight panels of three', async () => {
    const keys = await page.locator('.slot').evaluateAll((r) => r.map((e) => e.dataset.slot));
    const expected = cli(CLI, 'slots').trim().split('\n').slice(1).map((l) => l.trim().split(/\s+/)[0]);
    assert.deepEqual(keys, expected);
    const panels = await page.locator('.panel').evaluateAll((ps) => ps.map((p) =>
      [p.querySelectorAll('.slot').length, getComputedStyle(p).backgroundColor]));
    assert.equal(panels.length, 8);
    const colours = ['rgb(166, 202, 240)', 'rgb(192, 192, 192)', 'rgb(192, 220, 192)'];
    panels.forEach(([count, colour], i) => {
      assert.equal(count, 3);
      assert.equal(colour, colours[i % 3], `panel ${i + 1}`);
    });
  });

  test('chosen and dropped 31250 Hz sounds build the same bytes as brevik-cli', async () => {
    for (const key of Object.keys(ready)) await choose(page, key, files[key]);
    await drop(page, 'TomH', [files.TomH, files.TomM]);
    assert.deepEqual((await filledKeys(page)).sort(),
      [...Object.keys(ready), ...Object.keys(dropped)].sort());
    assert.match(await row(page, 'SD2').locator('.marks').textContent(), /longer than the slot/);
    assert.ok(await row(page, 'SD2').evaluate((r) => r.classList.contains('over')));
    assert.doesNotMatch(await row(page, 'Chna').locator('.marks').textContent(), /longer/);

    const { name, bytes } = await downloadFrom(page, '#build-image');
    assert.match(name, /\.bin$/);
    assert.equal(bytes.length, IMAGE_BYTES);
    const expected = cliBuild(CLI, work, files, 'ready');
    assert.ok(bytes.equals(expected), 'the page and brevik-cli differ');
    firstImage = bytes;
  });

  test('a 44.1 kHz stereo 24-bit sound is resampled to 31250 Hz at its level and length', async () => {
    // 0.2 s of a 440 Hz tone at half scale in both channels.
    const tone = sine(8820, 44100, 440, 0.5);
    const file = writeFixture('tone.wav', makeWav({ rate: 44100, bits: 24, channels: [tone, tone] }));
    await choose(page, 'Crs1', file);
    assert.match(await row(page, 'Crs1').locator('.file').textContent(), /tone\.wav/);
    const { bytes } = await downloadFrom(page, '#build-image');
    // Every other slot is as before.
    const crs1 = [slots.Crs1.first * 2, slots.Crs1.end * 2];
    assert.ok(bytes.subarray(0, crs1[0]).equals(firstImage.subarray(0, crs1[0])));
    assert.ok(bytes.subarray(crs1[1]).equals(firstImage.subarray(crs1[1])));

    const image = writeFixture('with-tone.bin', bytes);
    const out = path.join(work, 'with-tone');
    cli(CLI, 'extract', image, '-o', out);
    const samples = wavSamples(path.join(out, 'Crs1.wav'));
    assert.ok(Math.abs(samples.length - 6250) <= 40, `${samples.length} samples, not 6250`);
    const peak = samples.reduce((m, s) => Math.max(m, Math.abs(s)), 0);
    const peakDb = 20 * Math.log10(peak / 32768);
    // The machine's 12-bit logarithmic code keeps the level to a fraction of a decibel.
    assert.ok(Math.abs(peakDb - 20 * Math.log10(0.5)) < 0.5, `peak ${peakDb.toFixed(2)} dBFS`);
  });

  test('the slots come back after a reload, and build the same image', async () => {
    const before = await filledKeys(page);
    const expected = (await downloadFrom(page, '#build-image')).bytes;
    await page.reload();
    await page.waitForSelector('body[data-ready="true"]');
    assert.deepEqual(await filledKeys(page), before);
    assert.match(await page.locator('#status').textContent(), /restored/);
    const again = (await downloadFrom(page, '#build-image')).bytes;
    assert.ok(again.equals(expected));
  });

  test('a file that is no sound leaves the slot as it was and names the file', async () => {
    const junk = writeFixture('notes.txt', Buffer.from('not a sound at all\n'.repeat(40)));
    const beforeName = await row(page, 'BD1').locator('.file').textContent();
    await row(page, 'BD1').locator('input[type=file]').setInputFiles(junk);
    await page.waitForFunction(() => /notes\.txt/.test(document.querySelector('#status').textContent));
    await idle(page);
    assert.equal(await row(page, 'BD1').locator('.file').textContent(), beforeName);
    assert.deepEqual(problems, []);
  });

  test('Clear all empties every slot, also after a reload', async () => {
    await page.click('#clear-all');
    await idle(page);
    assert.deepEqual(await filledKeys(page), []);
    await page.reload();
    await page.waitForSelector('body[data-ready="true"]');
    assert.deepEqual(await filledKeys(page), []);
  });
});

// 24 files filling every slot to its capacity, and the brevik-cli project of them.
function fullSlotFiles(tag, firstSeed = 100) {
  const files = {};
  let seed = firstSeed;
  for (const [key, { first, end }] of Object.entries(slots)) {
    files[key] = writeFixture(`${tag}-${key}.wav`,
      makeWav({ rate: 31250, channels: [drum(end - first, seed++)] }));
  }
  return files;
}

// The page's own record of how long the user waited, in ms: from the files chosen to the rows
// shown, and from Build clicked to the image offered.
async function waited(page) {
  return page.evaluate(() => Object.fromEntries(performance.getEntriesByType('measure')
    .filter((e) => e.name.startsWith('brevik: ')).map((e) => [e.name.slice(8), e.duration])));
}

test('24 full slots chosen at once build what brevik-cli builds', async (t) => {
  // Every slot filled to its capacity, chosen together on the first row: the files fill the
  // rows in screen order, and each lands at its slot's address in the image. Three fresh
  // pages, each once the page has settled as a user's would have: its core's thread started,
  // the site kept for offline use. On each, a second kit then replaces the first: the browser
  // has read files and kept slots once by then, which its first time costs it more.
  const keys = Object.keys(slots);
  const kits = [fullSlotFiles('full'), fullSlotFiles('again', 200)];
  const expected = kits.map((files, n) => cliBuild(CLI, work, files, `kit${n}`));
  const rounds = [[], []];
  for (let round = 0; round < 3; round++) {
    const { context, page } = await openPage();
    try {
      await page.waitForSelector('body[data-core-thread="worker"]');
      await controlled(page);
      // The longest task the page's main thread runs from here on.
      await page.evaluate(() => {
        window.longestTask = 0;
        new PerformanceObserver((list) => {
          for (const e of list.getEntries()) window.longestTask = Math.max(window.longestTask, e.duration);
        }).observe({ type: 'longtask' });
      });
      for (const [n, files] of kits.entries()) {
        const started = performance.now();
        await row(page, keys[0]).locator('input[type=file]').setInputFiles(keys.map((k) => files[k]));
        await page.waitForFunction((fills) => performance.getEntriesByName(
          'brevik: files chosen to slots shown').length === fills, n + 1);
        await idle(page);
        assert.equal(await page.locator('.slot.filled').count(), 24);
        const { bytes } = await downloadFrom(page, '#build-image');
        const driven = performance.now() - started;
        assert.ok(bytes.equals(expected[n]), `kit ${n + 1}: the page and brevik-cli differ`);
        const times = await waited(page);
        rounds[n].push({ fill: times['files chosen to slots shown'],
          build: times['build clicked to image offered'], driven,
          longest: await page.evaluate(() => window.longestTask) });
      }
    } finally {
      await context.close();
    }
  }
  // brevik-cli build, whole process.
  const cliMs = [];
  for (let n = 0; n < 5; n++) {
    const cliStarted = performance.now();
    cliBuild(CLI, work, kits[0], 'kit0');
    cliMs.push(performance.now() - cliStarted);
  }
  const median = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];
  const cli = median(cliMs);
  t.diagnostic(`brevik-cli build (median of 5): ${Math.round(cli)} ms`);
  for (const [n, times] of rounds.entries()) {
    const fill = median(times.map((r) => r.fill));
    const build = median(times.map((r) => r.build));
    const total = median(times.map((r) => r.fill + r.build));
    t.diagnostic(`${n === 0 ? 'first kit on a fresh page' : 'second kit replacing it'} ` +
      `(median of 3): ${Math.round(fill)} ms from choosing to 24 rows shown (and kept), ` +
      `${Math.round(build)} ms from Build to the image offered; ${(total / cli).toFixed(1)} times ` +
      `brevik-cli build (${(median(times.map((r) => r.driven)) / cli).toFixed(1)} times with ` +
      `the test's own clicks and waits)`);
  }
  t.diagnostic(`longest main-thread task ${Math.round(Math.max(...rounds[1].map((r) => r.longest)))} ms`);
});

test('a sound kept whole beside the kit comes back, and a later sound in its slot replaces it', async () => {
  // 10 s converted with Fit off: 625 KB, kept in a record of its own; the small sounds are
  // kept together.
  const tone = drum(10 * 44100, 95, 0.5);
  const whole = writeFixture('whole-10s.wav', makeWav({ rate: 44100, channels: [tone] }));
  const small = writeFixture('whole-small.wav', makeWav({ rate: 31250, channels: [drum(3000, 96)] }));
  const other = writeFixture('whole-other.wav', makeWav({ rate: 31250, channels: [drum(5000, 97)] }));
  const { context, page } = await openPage();
  try {
    await page.locator('#opt-fit').setChecked(false);
    await choose(page, 'Rid1', whole);
    await choose(page, 'BD1', other);
    let kept = await storedSlots(page);
    assert.equal(kept.Rid1.bytes.length, 44 + 2 * 312500);
    await reload(page);
    assert.deepEqual((await filledKeys(page)).sort(), ['BD1', 'Rid1']);
    assert.match(await row(page, 'Rid1').locator('.file').textContent(), /whole-10s\.wav \(converted\)/);

    await choose(page, 'Rid1', small);
    kept = await storedSlots(page);
    assert.ok(kept.Rid1.bytes.equals(fs.readFileSync(small)));
    await reload(page);
    assert.match(await row(page, 'Rid1').locator('.file').textContent(), /whole-small\.wav/);
    const { bytes } = await downloadFrom(page, '#build-image');
    assert.ok(bytes.equals(cliBuild(CLI, work, { BD1: other, Rid1: small }, 'whole')));
  } finally {
    await context.close();
  }
});

test('work past half a second shows its progress, and the bar goes when it is done', async () => {
  const files = fullSlotFiles('progress');
  const { context, page } = await openPage();
  try {
    // A slow computer: the page's own work takes 30 times as long.
    const cdp = await context.newCDPSession(page);
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: 30 });
    await page.evaluate(() => {
      const bar = document.querySelector('#progress');
      window.progressSeen = [];
      new MutationObserver(() => {
        if (!bar.hidden) window.progressSeen.push(bar.hasAttribute('value') ? `${bar.value}/${bar.max}` : 'working');
      }).observe(bar, { attributes: true });
    });
    await row(page, 'BD1').locator('input[type=file]').setInputFiles(Object.values(files));
    await page.waitForFunction(() => document.querySelectorAll('.slot.filled').length === 24,
      null, { timeout: 120000 });
    await idle(page);
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });
    const seen = await page.evaluate(() => window.progressSeen);
    // Shown while the files were read, counting them, and gone with the job.
    assert.ok(seen.some((step) => /^([1-9]|1\d|2[0-3])\/24$/.test(step)), `progress seen: ${seen}`);
    assert.equal(await page.locator('#progress').isHidden(), true);
    assert.match(await page.locator('#status').textContent(), /24 sounds added/);
  } finally {
    await context.close();
  }
});

test('without a worker thread the page converts and builds the same image on its own', async () => {
  const sounds = {
    BD1: writeFixture('no-worker-bd1.wav', makeWav({ rate: 31250, channels: [drum(3000, 91)] })),
    SD1: writeFixture('no-worker-sd1.wav', makeWav({ rate: 48000, channels: [drum(9000, 92)] })),
  };
  const { context, page } = await openPage({
    init: () => { window.Worker = function Worker() { throw new Error('workers are off'); }; },
  });
  try {
    assert.equal(await page.locator('body').getAttribute('data-core-thread'), 'page');
    for (const [key, file] of Object.entries(sounds)) await choose(page, key, file);
    assert.match(await row(page, 'SD1').locator('.file').textContent(), /converted/);
    // The page's converted sound, as brevik-cli builds it.
    const { bytes } = await downloadFrom(page, '#build-image');
    const converted = writeFixture('no-worker-sd1-page.wav', (await storedSlots(page)).SD1.bytes);
    assert.ok(bytes.equals(cliBuild(CLI, work, { BD1: sounds.BD1, SD1: converted }, 'no-worker')));
  } finally {
    await context.close();
  }
});

describe('images opened and joined', () => {
  let context;
  let page;
  let images;

  before(async () => {
    // Three images by brevik-cli, each from its own sounds.
    images = [];
    for (let n = 0; n < 3; n++) {
      const sounds = {};
      ['BD1', 'SD1', 'Cowb', 'Rid1', 'Chna'].slice(n).forEach((key, i) => {
        sounds[key] = writeFixture(`img${n}-${key}.wav`,
          makeWav({ rate: 31250, channels: [drum(2000 + 3000 * i, 10 * n + i + 1)] }));
      });
      images.push({ keys: Object.keys(sounds), file: writeFixture(`img${n}.bin`,
        cliBuild(CLI, work, sounds, `img${n}`)) });
    }
    ({ context, page } = await openPage());
  });

  after(async () => { await context?.close(); });

  test('an opened 27C400 image fills its slots and builds back to the same bytes', async () => {
    await page.locator('#open-image').setInputFiles(images[0].file);
    await page.waitForFunction(() => /Opened/.test(document.querySelector('#status').textContent));
    assert.deepEqual((await filledKeys(page)).sort(), [...images[0].keys].sort());
    const { bytes } = await downloadFrom(page, '#build-image');
    assert.ok(bytes.equals(fs.readFileSync(images[0].file)));
  });

  test('four images join into the 27C160 image brevik-cli joins', async () => {
    const banks = [images[1].file, images[2].file, images[1].file, images[0].file];
    await page.click('#show-join');
    for (let n = 0; n < 4; n++) await page.locator(`#join-bank-${n + 1}`).setInputFiles(banks[n]);
    const { name, bytes } = await downloadFrom(page, '#join-images');
    assert.match(name, /\.bin$/);
    const expected = path.join(work, 'joined.bin');
    cli(CLI, 'vastbank', ...banks, '-o', expected);
    assert.ok(bytes.equals(fs.readFileSync(expected)));

    // Bank 2 of it opens as the image it was made from, replacing what the slots held.
    await page.locator('#open-image').setInputFiles(writeFixture('joined.bin', bytes));
    await page.locator('#bank-dialog button[value="2"]').click();
    await page.waitForFunction(() => /bank 2/.test(document.querySelector('#status').textContent));
    assert.deepEqual((await filledKeys(page)).sort(), [...images[2].keys].sort());
    const rebuilt = (await downloadFrom(page, '#build-image')).bytes;
    assert.ok(rebuilt.equals(fs.readFileSync(images[2].file)));
  });

  test('files that are not images are refused with their names', async () => {
    const cases = [
      { name: 'short.bin', bytes: Buffer.alloc(1000), says: /short\.bin is a not an EPROM image/ },
      { name: 'sound.wav', bytes: makeWav({ rate: 31250, channels: [drum(262122, 3)] }),
        says: /sound\.wav is a WAV file/ },
    ];
    const filled = await filledKeys(page);
    for (const c of cases) {
      await page.locator('#open-image').setInputFiles(writeFixture(c.name, c.bytes));
      await page.waitForFunction((n) => document.querySelector('#status').textContent.includes(n), c.name);
      assert.match(await page.locator('#status').textContent(), c.says);
      assert.deepEqual(await filledKeys(page), filled);
    }
    // A bank that is not 524,288 bytes stops the join before anything is written.
    await page.locator('#join-bank-3').setInputFiles(writeFixture('short.bin', Buffer.alloc(1000)));
    await page.click('#join-images');
    await page.waitForFunction(() => /file length/.test(document.querySelector('#status').textContent));
    assert.match(await page.locator('#status').textContent(), /^short\.bin: file length should be 512k/);
  });
});

describe('the encoding beside Build, and the cuts Build names', () => {
  // SD1 and HHOP go on past their slots, HHOP's file with metadata after its samples, which
  // brevik-cli counts in the length a cut shortens; BD1 is quiet, where the encodings' peaks
  // lie a decibel apart.
  let files;
  let context;
  let page;
  let nearestImage;

  before(async () => {
    files = {
      BD1: writeFixture('enc-bd1.wav', makeWav({ rate: 31250, channels: [drum(3000, 64, 0.01)] })),
      SD1: writeFixture('enc-sd1.wav', makeWav({ rate: 31250, channels: [drum(30000, 62)] })),
      HHOP: writeFixture('enc-hhop.wav', makeWav({ rate: 31250, channels: [drum(40000, 63, 0.3)],
        after: 'metadata after the samples' })),
      Cowb: writeFixture('enc-cowb.wav', makeWav({ rate: 31250, channels: [drum(5000, 65, 0.05)] })),
    };
    ({ context, page } = await openPage());
    for (const [key, file] of Object.entries(files)) await choose(page, key, file);
  });

  after(async () => { await context?.close(); });

  // What brevik-cli says of each cut, without its name and its advice.
  const cutsSaid = (said) => [...said.matchAll(/^brevik-cli: (.*); prepare --slot \S+ fades it$/gm)]
    .map((m) => m[1]);
  const cutsShown = () => page.locator('#build-cuts-list li').allTextContents();
  const peakShown = async (key) => /peak (-?[\d.]+) dBFS/.exec(
    await row(page, key).locator('.marks').textContent())?.[1];
  const cliPeak = (encoding) => /^BD1 .*?(-?[\d.]+) dB/m.exec(cli(CLI, 'levels',
    path.join(work, 'enc.ini'), '--encoding', encoding))[1];

  test('Build names each sound cut at its slot as brevik-cli build does, and builds its image',
    async () => {
      const cliRun = cliBuildSaying(CLI, work, files, 'enc');
      const expectedCuts = cutsSaid(cliRun.said);
      assert.equal(expectedCuts.length, 2, cliRun.said);
      assert.ok(await page.locator('#build-cuts').isHidden());
      const { bytes } = await downloadFrom(page, '#build-image');
      assert.ok(bytes.equals(cliRun.image), 'the page and brevik-cli differ');
      assert.deepEqual(await cutsShown(), expectedCuts);
      assert.match(await page.locator('#status').textContent(), /2 sounds are longer than their slots/);
      assert.equal(await page.locator('#build-cuts').getAttribute('aria-live'), 'polite');
      assert.equal(await peakShown('BD1'), cliPeak('original'));
    });

  test('Nearest level builds what brevik-cli build --encoding nearest builds, also after a reload',
    async () => {
      const original = cliBuildSaying(CLI, work, files, 'enc');
      const nearest = cliBuildSaying(CLI, work, files, 'enc', ['--encoding', 'nearest']);
      assert.ok(!nearest.image.equals(original.image));
      assert.notEqual(cliPeak('nearest'), cliPeak('original'));

      await page.getByLabel('Encoding').selectOption('nearest');
      await waitStatus(page, /^Encoding: Nearest level/);
      // The slots show the sound as the nearest-level encoding plays it.
      assert.equal(await peakShown('BD1'), cliPeak('nearest'));
      // A change of the slots or the encoding leaves no cuts of an earlier image shown.
      assert.ok(await page.locator('#build-cuts').isHidden());
      let { bytes } = await downloadFrom(page, '#build-image');
      assert.ok(bytes.equals(nearest.image), 'the page and brevik-cli --encoding nearest differ');
      assert.deepEqual(await cutsShown(), cutsSaid(nearest.said));

      await reload(page);
      assert.equal(await page.locator('#encoding').inputValue(), 'nearest');
      assert.equal(await peakShown('BD1'), cliPeak('nearest'));
      ({ bytes } = await downloadFrom(page, '#build-image'));
      assert.ok(bytes.equals(nearest.image), 'after a reload');
      assert.deepEqual(await cutsShown(), cutsSaid(nearest.said));
      nearestImage = writeFixture('enc-nearest.bin', bytes);
    });

  test('an image opened sets the encoding it was built with, and builds back byte for byte',
    async () => {
      const opened = await openPage();
      try {
        const other = opened.page;
        assert.equal(await other.locator('#encoding').inputValue(), 'original');
        await other.locator('#open-image').setInputFiles(nearestImage);
        await waitStatus(other, /Opened/);
        assert.equal(await other.locator('#encoding').inputValue(), 'nearest');
        const { bytes } = await downloadFrom(other, '#build-image');
        assert.ok(bytes.equals(fs.readFileSync(nearestImage)));
        // Kept with the slots it came with.
        await reload(other);
        assert.equal(await other.locator('#encoding').inputValue(), 'nearest');
      } finally {
        await opened.context.close();
      }
    });
});

describe('the kit audition plays what brevik-cli render plays', () => {
  const sounds = { BD1: 3500, SD1: 6000, HHCL: 2500, HHOP: 12000, Crs1: 35000 };
  let files;
  let context;
  let page;
  let problems;

  // Every grid row's steps as pattern text, x a ticked box: what the grid means.
  async function gridSteps() {
    return page.locator('input[type=checkbox][data-step-slot]').evaluateAll((cells) => {
      const rows = new Map();
      for (const c of cells) {
        const steps = rows.get(c.dataset.stepSlot) ?? [];
        steps[Number(c.dataset.step)] = c.checked ? 'x' : '.';
        rows.set(c.dataset.stepSlot, steps);
      }
      return Object.fromEntries([...rows].map(([key, steps]) => [key, steps.join('')]));
    });
  }

  function patternOf(steps) {
    return `${Object.entries(steps).map(([key, s]) => `${key} ${s}`).join('\n')}\n`;
  }

  function cell(key, step) {
    return page.locator(`input[type=checkbox][data-step-slot="${key}"][data-step="${step}"]`);
  }

  // Ticks or unticks a step as a user would: clicked, or reached by Tab and toggled by Space.
  async function setStep(key, step, on) {
    if ((await cell(key, step).isChecked()) !== on) await cell(key, step).click();
  }

  before(async () => {
    files = {};
    let seed = 40;
    for (const [key, frames] of Object.entries(sounds)) {
      files[key] = writeFixture(`kit-${key}.wav`,
        makeWav({ rate: 31250, channels: [drum(frames, seed++, 0.95)] }));
    }
    ({ context, page, problems } = await openPage());
  });

  after(async () => { await context?.close(); });

  test('it opens on a plain rock beat of 16 steps at the default tempo, a row per slot', async () => {
    const steps = await gridSteps();
    assert.deepEqual(Object.keys(steps), Object.keys(slots));
    const rests = '.'.repeat(16);
    for (const [key, s] of Object.entries(steps)) {
      const expected = { BD1: 'x.......x.x.....', SD1: '....x.......x...',
        HHCL: 'x.x.x.x.x.x.x.x.' }[key] ?? rests;
      assert.equal(s, expected, key);
    }
    assert.equal(await page.locator('#audition-tempo').inputValue(), '120');
    // The rows wear their slots' panel colours.
    const colours = await page.locator('.step-row').evaluateAll((rows) =>
      rows.map((r) => getComputedStyle(r.closest('.step-panel')).backgroundColor));
    const panelColours = await page.locator('.slot').evaluateAll((rows) =>
      rows.map((r) => getComputedStyle(r.closest('.panel')).backgroundColor));
    assert.deepEqual(colours, panelColours);
  });

  test('steps are reached with the keyboard and named for screen readers', async () => {
    await cell('SD1', 3).focus();
    await page.keyboard.press('ArrowRight');
    assert.equal(await page.evaluate(() => document.activeElement.dataset.step), '4');
    await page.keyboard.press('ArrowDown');
    assert.equal(await page.evaluate(() => document.activeElement.dataset.stepSlot), 'SD2');
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.dataset.step), '5');
    await page.keyboard.press('Space');
    assert.ok(await cell('SD2', 5).isChecked());
    await page.keyboard.press('Space');
    assert.ok(!(await cell('SD2', 5).isChecked()));
    assert.equal(await cell('HHCL', 2).getAttribute('aria-label'), 'Hi Hat Closed step 3');
  });

  test('the downloaded WAV is brevik-cli render of the same sounds, steps, tempo and bars',
    async () => {
      for (const [key, file] of Object.entries(files)) await choose(page, key, file);
      const cases = [
        // A crash that outlasts the bar, an open hi-hat ended by its next hit, a hit on a slot
        // with no sound; the default two bars.
        { steps: 16, tempo: 137, bars: null,
          set: [['Crs1', 0, true], ['HHOP', 6, true], ['HHOP', 14, true], ['HHCL', 14, false],
            ['Cowb', 9, true]] },
        // Twice as long: the first bar repeated, then varied; three times over.
        { steps: 32, tempo: 95, bars: 3,
          set: [['SD1', 28, false], ['SD1', 29, true], ['BD1', 24, true], ['Crs1', 16, true]] },
      ];
      for (const c of cases) {
        await page.locator('#audition-steps').selectOption(String(c.steps));
        for (const [key, step, on] of c.set) await setStep(key, step, on);
        await page.locator('#audition-tempo').fill(String(c.tempo));
        if (c.bars) await page.locator('#audition-bars').fill(String(c.bars));
        const steps = await gridSteps();
        assert.ok(Object.values(steps).every((s) => s.length === c.steps));
        const { name, bytes } = await downloadFrom(page, '#audition-download');
        assert.match(name, /\.wav$/);
        const expected = cliRender(CLI, work, files, patternOf(steps),
          { tempo: c.tempo, bars: c.bars ?? 2 }, `kit-${c.steps}`);
        assert.ok(bytes.equals(expected),
          `${c.steps} steps: the page (${bytes.length} bytes) and brevik-cli render (${expected.length}) differ`);
        assert.match(await page.locator('#audition-status').textContent(), new RegExp(`${c.tempo} BPM`));
      }
      assert.deepEqual(problems, []);
    });

  test('a tempo out of range is refused, naming the range, and nothing is offered', async () => {
    await page.locator('#audition-tempo').fill('301');
    let offered = false;
    page.once('download', () => { offered = true; });
    await page.click('#audition-download');
    await idle(page);
    assert.match(await page.locator('#audition-status').textContent(), /tempo is a whole number of BPM from 30 to 300/);
    assert.equal(await page.locator('#audition-tempo').getAttribute('aria-invalid'), 'true');
    assert.equal(offered, false);
    await page.locator('#audition-tempo').fill('95');
  });

  test('the pattern, its length and tempo come back after a reload', async () => {
    const before = await gridSteps();
    await page.reload();
    await page.waitForSelector('body[data-ready="true"]');
    assert.deepEqual(await gridSteps(), before);
    assert.equal(await page.locator('#audition-tempo').inputValue(), '95');
    assert.equal(await page.locator('#audition-steps').inputValue(), '32');
  });

  test('Play loops the kit until Stop, and a step ticked while it plays is taken', async () => {
    await page.click('#audition-play');
    await page.waitForSelector('body[data-audition-playing="true"]');
    await idle(page);
    assert.ok(await page.locator('#audition-play').isDisabled());
    assert.ok(await page.locator('#audition-stop').isEnabled());
    assert.match(await page.locator('#audition-status').textContent(), /Playing the kit at 95 BPM/);
    await setStep('Clvs', 3, true);
    // Long enough for the new rendering to be queued and a step to be marked as sounding.
    await page.waitForTimeout(400);
    assert.ok(await page.locator('.step-row input.now').count() > 0, 'no step marked as playing');
    await page.click('#audition-stop');
    assert.equal(await page.locator('body[data-audition-playing]').count(), 0);
    assert.equal(await page.locator('.step-row input.now').count(), 0);
    assert.ok(await page.locator('#audition-play').isEnabled());
    assert.doesNotMatch(await page.locator('#audition-status').textContent(), /error/i);
    assert.deepEqual(problems, []);
  });

  test('a pattern file opens on the grid; a wrong one names its line and changes nothing', async () => {
    const before = await gridSteps();
    const wrong = writeFixture('wrong.pattern', 'tempo 100\nBD1 x...x...\nSD9 ..x.\n');
    await page.locator('#audition-open').setInputFiles(wrong);
    await page.waitForFunction(() => /wrong\.pattern/.test(document.querySelector('#audition-status').textContent));
    await idle(page);
    assert.match(await page.locator('#audition-status').textContent(), /^wrong\.pattern: .*line 3: SD9 is no slot key/);
    assert.deepEqual(await gridSteps(), before);

    const good = writeFixture('good.pattern',
      '# a shuffle, twelve steps\ntempo 150\nbd1 x.....x.....\nhhcl x.xx.xx.xx.x\n');
    await page.locator('#audition-open').setInputFiles(good);
    await page.waitForFunction(() => /Pattern opened/.test(document.querySelector('#audition-status').textContent));
    await idle(page);
    const steps = await gridSteps();
    assert.equal(steps.BD1, 'x.....x.........');
    assert.equal(steps.HHCL, 'x.xx.xx.xx.x....');
    assert.equal(steps.SD1, '.'.repeat(16));
    assert.equal(await page.locator('#audition-tempo').inputValue(), '150');

    // The saved pattern file, played by brevik-cli render at its own tempo, is the download.
    await page.locator('#audition-bars').fill('1');
    const saved = await downloadFrom(page, '#audition-save');
    const rendered = await downloadFrom(page, '#audition-download');
    const project = path.join(work, 'saved.ini');
    fs.writeFileSync(project, `[WAV_FILES]\n${Object.entries(files).map(([k, f]) => `${k}=${f}`).join('\n')}\n`);
    const pattern = writeFixture('saved.pattern', saved.bytes);
    const wav = path.join(work, 'saved.wav');
    cli(CLI, 'render', project, '--pattern', pattern, '-o', wav, '--bars', '1');
    assert.ok(rendered.bytes.equals(fs.readFileSync(wav)));
    assert.deepEqual(problems, []);
  });

  test('Clear steps empties the grid, the tempo and length stay, also after a reload', async () => {
    await page.click('#audition-clear');
    await page.reload();
    await page.waitForSelector('body[data-ready="true"]');
    const steps = await gridSteps();
    assert.deepEqual(Object.values(steps), Object.keys(slots).map(() => '.'.repeat(16)));
    assert.equal(await page.locator('#audition-tempo').inputValue(), '150');
  });
});

test('slots kept by the page before it kept a pattern come back, with the rock beat', async () => {
  // The store as the page left it before the pattern: version 1, one object store of slots.
  const sound = makeWav({ rate: 31250, channels: [drum(2000, 77)] });
  const context = await browser.newContext();
  try {
    const seeder = await context.newPage();
    await seeder.route(`${baseUrl}seed.html`, (r) => r.fulfill({ contentType: 'text/html',
      body: '<!doctype html><title>seed</title>' }));
    await seeder.goto(`${baseUrl}seed.html`);
    await seeder.evaluate((bytes) => new Promise((resolve, reject) => {
      const open = indexedDB.open('brevik', 1);
      open.onupgradeneeded = () => open.result.createObjectStore('slots', { keyPath: 'key' });
      open.onerror = () => reject(open.error);
      open.onsuccess = () => {
        const db = open.result;
        const put = db.transaction('slots', 'readwrite').objectStore('slots')
          .put({ key: 'SD1', name: 'old.wav', bytes: new Uint8Array(bytes) });
        put.onsuccess = () => { db.close(); resolve(); };
        put.onerror = () => reject(put.error);
      };
    }), [...sound]);
    await seeder.close();

    const page = await context.newPage();
    const problems = [];
    page.on('pageerror', (e) => problems.push(e.message));
    await page.goto(baseUrl);
    await page.waitForSelector('body[data-ready="true"]');
    assert.deepEqual(await filledKeys(page), ['SD1']);
    assert.equal(await row(page, 'SD1').locator('.file').textContent(), 'old.wav');
    assert.ok(await page.locator('input[data-step-slot="SD1"][data-step="4"]').isChecked());
    // The pattern is kept from now on.
    await page.locator('input[data-step-slot="SD1"][data-step="7"]').click();
    await page.reload();
    await page.waitForSelector('body[data-ready="true"]');
    assert.ok(await page.locator('input[data-step-slot="SD1"][data-step="7"]').isChecked());
    assert.deepEqual(await filledKeys(page), ['SD1']);
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

describe('Balance levels makes the kit brevik-cli balance makes, and is undone', () => {
  // Sounds far apart in level and shape: a kick near full scale, a quiet snare, a short click,
  // a long soft crash, a faint steady tone, silence, a playable sound with metadata (kept byte
  // for byte by the page, prepared by the balance) and a 44.1 kHz stereo sound the page
  // converts when it is chosen.
  const click = Float64Array.from({ length: 400 }, (_, i) => (i < 40 ? 0.8 * (1 - i / 40) : 0));
  const kit = {
    BD1: { channels: [drum(3800, 21, 0.98)] },
    SD1: { channels: [drum(9000, 22, 0.04)] },
    HHCL: { channels: [click] },
    Crs1: { channels: [drum(34000, 23, 0.15)] },
    Rid1: { channels: [sine(20000, 31250, 523, 0.008)] },
    Cowb: { channels: [new Float64Array(3000)] },
    HHOP: { channels: [drum(11000, 24, 0.5)], after: 'metadata after the samples' },
    TomH: { rate: 44100, bits: 24, channels: [sine(8000, 44100, 180, 0.3), drum(8000, 25, 0.2)] },
  };
  let context;
  let page;
  let problems;
  let originals;  // the slots as chosen: { KEY: { name, bytes } }

  before(async () => {
    ({ context, page, problems } = await openPage());
    for (const [key, spec] of Object.entries(kit)) {
      await choose(page, key, writeFixture(`bal-${key}.wav`,
        makeWav({ rate: 31250, ...spec })));
    }
    originals = await storedSlots(page);
    assert.deepEqual(Object.keys(originals).sort(), Object.keys(kit).sort());
  });

  after(async () => { await context?.close(); });

  // The page's balanced slots against brevik-cli balance of the slots' sounds as they were.
  async function compareWithCli(t, target, name, limit = 0) {
    const files = Object.fromEntries(Object.entries(originals).map(([key, { bytes }]) =>
      [key, writeFixture(`${name}-${key}-in.wav`, bytes)]));
    const expected = cliBalance(CLI, work, files, target, name, limit);
    const balanced = await storedSlots(page);
    let most = 0;
    for (const key of Object.keys(kit)) {
      const mine = samplesOf(balanced[key].bytes);
      const theirs = samplesOf(expected.files[key]);
      assert.equal(mine.length, theirs.length, `${key}: length`);
      for (let i = 0; i < mine.length; i++) most = Math.max(most, Math.abs(mine[i] - theirs[i]));
      assert.match(balanced[key].name, /\(balanced\)$/);
    }
    t.diagnostic(`${name}: largest difference from brevik-cli balance ${most} sample values`);
    // The page's loudness meter is the core's own, brevik-cli's libebur128; they agree closely
    // enough that every gain, and so every byte, comes out the same.
    for (const key of Object.keys(kit)) {
      assert.ok(balanced[key].bytes.equals(expected.files[key]),
        `${name}: ${key} differs from brevik-cli balance's (by up to ${most} in the kit)`);
    }
    const limited = await page.locator('#balance-slots li.limited')
      .evaluateAll((items) => items.map((i) => i.dataset.balanceSlot));
    assert.deepEqual(limited.sort(), expected.limited.sort());
    return expected;
  }

  test('to the highest common level, kept after a reload, then undone', async (t) => {
    await page.click('#balance');
    await idle(page);
    // The seven sounds that are not silent, how far apart a meter finds them after, and the
    // silent one.
    assert.match(await page.locator('#status').textContent(), new RegExp('^7 sounds balanced to ' +
      '-\\d+\\.\\d LUFS\\. After balancing they span -\\d+\\.\\d to -\\d+\\.\\d LUFS \\(\\d+\\.\\d LU\\)\\. ' +
      '1 silent sound left as it is\\.$'));
    await compareWithCli(t, null, 'common');
    // Every sound but the silent one shows its figures; the silent one is left as it was.
    const figures = await page.locator('#balance-slots li').evaluateAll((items) =>
      Object.fromEntries(items.map((i) => [i.dataset.balanceSlot, i.querySelector('.figures').textContent])));
    assert.deepEqual(Object.keys(figures).sort(), Object.keys(kit).sort());
    assert.match(figures.Cowb, /^silent, kept → silent$/);
    assert.match(figures.SD1, /^-\d+\.\d LUFS, \+\d+\.\d dB → -\d+\.\d LUFS$/);

    await reload(page);
    assert.ok(await page.locator('#balance-report').isVisible());
    assert.match(await row(page, 'SD1').locator('.marks').textContent(), /, balanced$/);
    assert.ok(await page.locator('#undo-balance').isEnabled());
    await page.click('#undo-balance');
    await idle(page);
    assert.match(await page.locator('#status').textContent(), /Balance undone: 8 slots/);
    for (const stored of [await storedSlots(page), (await reload(page), await storedSlots(page))]) {
      assert.deepEqual(Object.keys(stored).sort(), Object.keys(originals).sort());
      for (const [key, { name, bytes }] of Object.entries(originals)) {
        assert.equal(stored[key].name, name, key);
        assert.ok(stored[key].bytes.equals(bytes), `${key}: not the sound from before`);
      }
    }
    assert.ok(await page.locator('#undo-balance').isDisabled());
    assert.ok(await page.locator('#balance-report').isHidden());
    assert.doesNotMatch(await row(page, 'SD1').locator('.marks').textContent(), /balanced/);
    assert.deepEqual(problems, []);
  });

  test('to a loudness given, naming the sounds that cannot reach it', async (t) => {
    await page.locator('#balance-target').selectOption('lufs');
    await page.locator('#balance-lufs').fill('-9');
    await page.click('#balance');
    await idle(page);
    const expected = await compareWithCli(t, -9, 'target');
    assert.ok(expected.limited.length > 0, 'no sound of the kit is held back by the peak limit');
    const status = await page.locator('#status').textContent();
    assert.match(status, new RegExp(`^${7 - expected.limited.length} of 7 sounds reached -9\\.0 LUFS\\. ` +
      'After balancing they span -\\d+\\.\\d to -?\\d+\\.\\d LUFS'));
    assert.match(status, /Not loud enough for -9\.0 LUFS without a peak above -0\.3 dBFS,/);
    assert.doesNotMatch(status, /-0\.0/);
    for (const key of expected.limited) {
      const caption = await row(page, key).locator('.name .caption').textContent();
      assert.ok(status.includes(caption), `${caption} is not named`);
    }
  });

  test('with peaks limited, as brevik-cli balance --limit makes it', async (t) => {
    await page.click('#undo-balance');
    await idle(page);
    await page.locator('#balance-target').selectOption('lufs');
    await page.locator('#balance-lufs').fill('-9');
    await page.locator('#balance-limit').fill('6');
    await page.click('#balance');
    await idle(page);
    const expected = await compareWithCli(t, -9, 'limit', 6);
    const status = await page.locator('#status').textContent();
    assert.match(status, /without a peak above -0\.3 dBFS even with 6\.0 dB of limiting,/);
    // The sounds the limiter worked on say by how much, never more than the limit.
    const figures = await page.locator('#balance-slots li .figures').allTextContents();
    const limiting = figures.map((f) => f.match(/, peaks limited (\d+\.\d) dB/)).filter(Boolean);
    assert.ok(limiting.length > 0, figures.join('\n'));
    for (const m of limiting) assert.ok(Number(m[1]) <= 6, m[0]);
    t.diagnostic(`limited: ${limiting.length}, short of -9 LUFS: ${expected.limited.join(', ')}`);
    await page.locator('#balance-limit').fill('0');
  });

  test('a slot changed after a balance keeps its new sound when the balance is undone', async () => {
    // Balanced again from the last balance: undo still gives back the sounds first chosen.
    await page.locator('#balance-target').selectOption('common');
    await page.click('#balance');
    await idle(page);
    const replacement = writeFixture('bal-new.wav', makeWav({ rate: 31250, channels: [drum(2500, 26)] }));
    await choose(page, 'SD1', replacement);
    await row(page, 'Cowb').locator('.clear').click();
    await idle(page);
    assert.deepEqual(await page.locator('#balance-slots li').evaluateAll((items) =>
      items.map((i) => i.dataset.balanceSlot).sort()), ['BD1', 'Crs1', 'HHCL', 'HHOP', 'Rid1', 'TomH']);
    await reload(page);
    await page.click('#undo-balance');
    await idle(page);
    const stored = await storedSlots(page);
    assert.ok(stored.SD1.bytes.equals(fs.readFileSync(replacement)));
    assert.equal(stored.Cowb, undefined);
    for (const key of ['BD1', 'Crs1', 'HHCL', 'HHOP', 'Rid1', 'TomH']) {
      assert.ok(stored[key].bytes.equals(originals[key].bytes), key);
    }
  });

  test('a loudness target out of range is refused and nothing changes', async () => {
    const before = await storedSlots(page);
    for (const value of ['-61', '0.5', '']) {
      await page.locator('#balance-target').selectOption('lufs');
      await page.locator('#balance-lufs').fill(value);
      await page.click('#balance');
      await idle(page);
      assert.match(await page.locator('#status').textContent(), /loudness target is -60 to 0 LUFS/, value);
      assert.equal(await page.locator('#balance-lufs').getAttribute('aria-invalid'), 'true');
    }
    await page.locator('#balance-target').selectOption('common');
    for (const value of ['13', '-1']) {
      await page.locator('#balance-limit').fill(value);
      await page.click('#balance');
      await idle(page);
      assert.match(await page.locator('#status').textContent(), /peak limiting is 0 to 12 dB/, value);
      assert.equal(await page.locator('#balance-limit').getAttribute('aria-invalid'), 'true');
    }
    await page.locator('#balance-limit').fill('0');
    assert.deepEqual(await storedSlots(page), before);
    assert.deepEqual(problems, []);
  });
});

describe('Balance levels counts a sound below -70 LUFS as silence, as brevik-cli balance does', () => {
  let context;
  let page;
  let problems;

  before(async () => { ({ context, page, problems } = await openPage()); });
  after(async () => { await context?.close(); });

  test('dither and a lone sample are named and kept, the others balanced as without them', async () => {
    // ±1 LSB of dither, and a single 1 in 3,101 samples: raised, they would be noise.
    let seed = 5;
    const dither = Float64Array.from({ length: 8000 }, () => {
      seed = (seed * 1664525 + 1013904223) >>> 0;
      return (seed >>> 31 ? 1 : -1) / 32768;
    });
    const lone = new Float64Array(3101);
    lone[1000] = 1 / 32768;
    const sounds = { BD1: [drum(3800, 21, 0.98)], SD1: [drum(9000, 22, 0.04)], SD3: [lone],
      Crs1: [dither] };
    const files = {};
    for (const [key, channels] of Object.entries(sounds)) {
      files[key] = writeFixture(`quiet-${key}.wav`, makeWav({ rate: 31250, channels }));
      await choose(page, key, files[key]);
    }
    const chosen = await storedSlots(page);
    await page.click('#balance');
    await idle(page);
    assert.match(await page.locator('#status').textContent(), new RegExp('^2 sounds balanced to ' +
      '-\\d+\\.\\d LUFS\\. After balancing they span .* 2 silent sounds left as they are\\. ' +
      'Below -70 LUFS, counted as silence and copied unchanged: ' +
      'Snare Drum 3 \\(-\\d+\\.\\d LUFS\\), Crash 1 \\(-\\d+\\.\\d LUFS\\)\\.$'));
    const stored = await storedSlots(page);
    for (const key of ['SD3', 'Crs1']) {
      assert.deepEqual(samplesOf(stored[key].bytes), samplesOf(chosen[key].bytes), key);
    }
    // The same bytes as brevik-cli balance, and the loud sounds as if the quiet were absent.
    const expected = cliBalance(CLI, work, files, null, 'quiet');
    const alone = cliBalance(CLI, work, { BD1: files.BD1, SD1: files.SD1 }, null, 'alone');
    for (const key of Object.keys(sounds)) {
      assert.ok(stored[key].bytes.equals(expected.files[key]), `${key} differs from brevik-cli's`);
    }
    for (const key of ['BD1', 'SD1']) assert.ok(stored[key].bytes.equals(alone.files[key]), key);
    const figures = await page.locator('#balance-slots li').evaluateAll((items) =>
      Object.fromEntries(items.map((i) => [i.dataset.balanceSlot, i.querySelector('.figures').textContent])));
    assert.match(figures.SD3, /^-\d+\.\d LUFS, kept → -\d+\.\d LUFS$/);
    assert.deepEqual(problems, []);
  });
});

describe('Pitch changes a sound as it is prepared', () => {
  let context;
  let page;
  let problems;

  before(async () => { ({ context, page, problems } = await openPage()); });
  after(async () => { await context?.close(); });

  async function setPitch(value) {
    await page.locator('#opt-pitch').fill(value);
  }

  test('up an octave half as long, down one twice as long, beside the field and in the slot',
    async () => {
      const cases = [
        // A sound the page would otherwise take byte for byte, and one it converts anyway.
        { pitch: '12', rate: 31250, frames: 9000, ratio: 0.5, says: '×0.50 length' },
        { pitch: '-12', rate: 31250, frames: 9000, ratio: 2, says: '×2.00 length' },
        { pitch: '12', rate: 44100, frames: 11025, ratio: 0.5, says: '×0.50 length' },
        { pitch: '-12', rate: 44100, frames: 11025, ratio: 2, says: '×2.00 length' },
        { pitch: '24', rate: 31250, frames: 9000, ratio: 0.25, says: '×0.25 length' },
        { pitch: '-24', rate: 31250, frames: 4000, ratio: 4, says: '×4.00 length' },
        { pitch: '7.5', rate: 31250, frames: 9000, ratio: 2 ** (-7.5 / 12), says: '×0.65 length' },
      ];
      for (const c of cases) {
        const name = `pitch-${c.pitch}-${c.rate}.wav`;
        const file = writeFixture(name, makeWav({ rate: c.rate, channels: [drum(c.frames, 31)] }));
        await setPitch(c.pitch);
        const shown = await page.locator('#opt-pitch-length').textContent();
        assert.ok(shown.startsWith(c.says), `${c.pitch} semitones: ${shown}`);
        await choose(page, 'Crs1', file);
        const stored = (await storedSlots(page)).Crs1;
        const expected = (c.frames * 31250 / c.rate) * c.ratio;
        const length = samplesOf(stored.bytes).length;
        assert.ok(Math.abs(length / expected - 1) <= 0.02,
          `${c.pitch} semitones: ${length} samples, not about ${Math.round(expected)}`);
        assert.ok(stored.name.startsWith(`${name} (converted, ${c.pitch.startsWith('-') ? '' : '+'}${c.pitch} semitones)`),
          stored.name);
        // The sound just read, with its length before and after the change.
        const told = await page.locator('#opt-pitch-length').textContent();
        const [, was, becomes] = told.match(/^×\d\.\d\d length: \S+ (\d+\.\d\d) s → (\d+\.\d\d) s$/) ?? [];
        assert.ok(told.startsWith(`${c.says}: ${name} `), told);
        assert.ok(Math.abs(was - c.frames / c.rate) <= 0.01, told);
        assert.ok(Math.abs(becomes - (c.frames / c.rate) * c.ratio) <= 0.01, told);
      }
      assert.deepEqual(problems, []);
    });

  test('a pitch out of range is refused, naming the range, and the slot stays', async () => {
    const file = writeFixture('pitch-refused.wav', makeWav({ rate: 31250, channels: [drum(3000, 32)] }));
    const before = await storedSlots(page);
    for (const value of ['24.5', '-30', '']) {
      await setPitch(value);
      assert.equal(await page.locator('#opt-pitch').getAttribute('aria-invalid'), 'true', value);
      assert.match(await page.locator('#opt-pitch-length').textContent(), /-24 to \+24 only/);
      await row(page, 'Crs1').locator('input[type=file]').setInputFiles(file);
      await idle(page);
      assert.match(await page.locator('#status').textContent(),
        /^Pitch is a change of -24 to \+24 semitones, such as 12 or -7\.5\. Nothing was read\.$/, value);
    }
    assert.deepEqual(await storedSlots(page), before);
    await setPitch('0');
    assert.equal(await page.locator('#opt-pitch').getAttribute('aria-invalid'), null);
    assert.match(await page.locator('#opt-pitch-length').textContent(), /^same length/);
  });
});

// ---- Nothing lost: what the page shows is what it keeps ----

async function waitStatus(page, pattern) {
  await page.waitForFunction((source) => new RegExp(source).test(
    document.querySelector('#status').textContent), pattern.source);
  return page.locator('#status').textContent();
}

// A WAV file of `size` bytes whose header claims all of them as 16-bit samples, the first of
// them real (`samples`, as makeWav writes them), the rest a hole the file system reads as
// silence: the browser reads it as any file of that size.
function sparseWav(name, { rate, channels = 1, size, start, before = null }) {
  const file = path.join(work, name);
  const head = makeWav({ rate, channels: start ?? Array.from({ length: channels }, () => [0]),
    before });
  const data = head.indexOf('data');
  head.writeUInt32LE(size - 8, 4);
  head.writeUInt32LE(size - data - 8, data + 4);
  sparse(file, head, size);
  return file;
}

// A file of `size` bytes that starts with `head`, the rest a hole.
function sparse(file, head, size) {
  const fd = fs.openSync(file, 'w');
  try {
    fs.writeSync(fd, head, 0, head.length, 0);
    fs.ftruncateSync(fd, size);
  } finally {
    fs.closeSync(fd);
  }
}

test('a 135 MiB 31250 Hz WAV file keeps only what its slot holds, without a hang', async () => {
  const size = 135 * 1024 * 1024;
  const file = sparseWav('long-31250.wav', { rate: 31250, size, start: [drum(40000, 21)] });
  const { context, page, problems } = await openPage();
  try {
    await choose(page, 'BD1', file);
    assert.match(await page.locator('#status').textContent(), /1 sound added/);
    const room = (slots.BD1.end - slots.BD1.first) * 2;
    const kept = (await storedSlots(page)).BD1;
    assert.ok(kept.bytes.length <= room + 44, `${kept.bytes.length} bytes kept for a ${room}-byte slot`);
    const fd = fs.openSync(file, 'r');
    const head = Buffer.alloc(kept.bytes.length);
    fs.readSync(fd, head, 0, head.length, 0);
    fs.closeSync(fd);
    assert.ok(kept.bytes.equals(head), 'the kept bytes are the file\'s first');
    const expected = cliBuild(CLI, work, { BD1: file }, 'long-31250');
    assert.ok((await downloadFrom(page, '#build-image')).bytes.equals(expected));
    const marks = await row(page, 'BD1').locator('.marks').textContent();
    await reload(page);
    assert.equal(await row(page, 'BD1').locator('.marks').textContent(), marks);
    assert.ok((await downloadFrom(page, '#build-image')).bytes.equals(expected));
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

test('slots kept whole by an earlier page are cut to what their slot holds, and build the same', async () => {
  const files = {
    BD2: writeFixture('kept-whole-BD2.wav', makeWav({ rate: 31250, channels: [drum(60000, 81)],
      after: 'notes after the samples' })),
    Rid1: writeFixture('kept-whole-Rid1.wav', makeWav({ rate: 31250, channels: [drum(2000000, 82)] })),
    // A prepared sound longer than its slot stays whole: a balance takes all of it.
    Crs1: writeFixture('kept-whole-Crs1.wav', makeWav({ rate: 31250, channels: [drum(100000, 83)] })),
  };
  const { context, page } = await openPage();
  try {
    await page.evaluate((records) => new Promise((resolve, reject) => {
      const open = indexedDB.open('brevik');
      open.onsuccess = () => {
        const tx = open.result.transaction('slots', 'readwrite');
        for (const r of records) {
          tx.objectStore('slots').put({ key: r.key, name: r.name,
            bytes: Uint8Array.from(atob(r.data), (c) => c.charCodeAt(0)) });
        }
        tx.oncomplete = () => { open.result.close(); resolve(); };
        tx.onabort = () => reject(tx.error);
      };
    }), Object.entries(files).map(([key, file]) => ({ key, name: path.basename(file),
      data: fs.readFileSync(file).toString('base64') })));
    await reload(page);
    assert.deepEqual((await filledKeys(page)).sort(), Object.keys(files).sort());
    const expected = cliBuild(CLI, work, files, 'kept-whole');
    assert.ok((await downloadFrom(page, '#build-image')).bytes.equals(expected));
    // The page keeps the cut records after it has shown them.
    let kept = await storedSlots(page);
    for (const deadline = Date.now() + 10000; kept.Rid1.bytes.length > 100000;) {
      assert.ok(Date.now() < deadline, 'Ride 1 is still kept whole');
      await new Promise((resolve) => setTimeout(resolve, 100));
      kept = await storedSlots(page);
    }
    for (const key of ['BD2', 'Rid1']) {
      const room = (slots[key].end - slots[key].first) * 2 + 44;
      assert.ok(kept[key].bytes.equals(fs.readFileSync(files[key]).subarray(0, room)), key);
    }
    assert.ok(kept.Crs1.bytes.equals(fs.readFileSync(files.Crs1)));
    await reload(page);
    assert.ok((await downloadFrom(page, '#build-image')).bytes.equals(expected));
  } finally {
    await context.close();
  }
});

test('with no room left in storage a sound is refused, and the slot, the store and the image agree after a reload',
  async () => {
    const small = writeFixture('quota-small.wav', makeWav({ rate: 31250, channels: [drum(2000, 31)] }));
    const large = writeFixture('quota-large.wav', makeWav({ rate: 31250, channels: [drum(35840, 32)] }));
    const context = await browser.newContext();
    try {
      const page = await context.newPage();
      // Room for the empty store and the small sound, not for a slot of Crash 1 or Ride 1
      // more. (The browser takes the quota of an origin before it first uses storage.)
      const cdp = await context.newCDPSession(page);
      await cdp.send('Storage.overrideQuotaForOrigin',
        { origin: new URL(baseUrl).origin, quotaSize: 120 * 1024 });
      await page.goto(baseUrl);
      await page.waitForSelector('body[data-ready="true"]');
      await choose(page, 'Crs1', small);
      assert.match(await page.locator('#status').textContent(), /1 sound added/);
      for (const key of ['Crs1', 'Rid1']) {
        const caption = await row(page, key).locator('.caption').textContent();
        await row(page, key).locator('input[type=file]').setInputFiles(large);
        // This slot's refusal, not the one before still on the status line.
        const said = await waitStatus(page, new RegExp(`in ${caption} could not be kept`));
        await idle(page);
        assert.match(said, /^quota-large\.wav in .* could not be kept \(this browser has no room left/);
        assert.doesNotMatch(said, /added/);
      }
      assert.equal(await row(page, 'Crs1').locator('.file').textContent(), 'quota-small.wav');
      assert.deepEqual(await filledKeys(page), ['Crs1']);
      const expected = cliBuild(CLI, work, { Crs1: small }, 'quota');
      assert.ok((await downloadFrom(page, '#build-image')).bytes.equals(expected));
      await reload(page);
      assert.deepEqual(await filledKeys(page), ['Crs1']);
      assert.equal(await row(page, 'Crs1').locator('.file').textContent(), 'quota-small.wav');
      const stored = await storedSlots(page);
      assert.deepEqual(Object.keys(stored), ['Crs1']);
      assert.ok(stored.Crs1.bytes.equals(fs.readFileSync(small)));
      assert.ok((await downloadFrom(page, '#build-image')).bytes.equals(expected));
    } finally {
      await context.close();
    }
  });

test('two tabs show every change the other keeps, and a Clear all takes only what it showed',
  async () => {
    const sounds = Object.fromEntries(['BD1', 'SD1', 'HHCL'].map((key, i) => [key,
      writeFixture(`tabs-${key}.wav`, makeWav({ rate: 31250, channels: [drum(3000 + 1000 * i, 40 + i)] }))]));
    const { context, page: a } = await openPage();
    try {
      const b = await context.newPage();
      b.on('dialog', (d) => d.accept());
      await b.goto(baseUrl);
      await b.waitForSelector('body[data-ready="true"]');
      const shows = (page, key, filled) => page.waitForFunction(([k, f]) =>
        document.querySelector(`[data-slot="${k}"]`).classList.contains('filled') === f, [key, filled]);

      await choose(a, 'BD1', sounds.BD1);
      await shows(b, 'BD1', true);
      assert.equal(await row(b, 'BD1').locator('.file').textContent(), 'tabs-BD1.wav');
      await row(b, 'BD1').locator('.clear').click();
      await shows(a, 'BD1', false);

      await choose(a, 'SD1', sounds.SD1);
      await shows(b, 'SD1', true);
      await b.click('#clear-all');
      await shows(a, 'SD1', false);
      // A sound added after the other tab's Clear all stays, in both tabs and the store.
      await choose(a, 'HHCL', sounds.HHCL);
      await shows(b, 'HHCL', true);
      for (const page of [a, b]) {
        assert.deepEqual(await filledKeys(page), ['HHCL']);
        await reload(page);
        assert.deepEqual(await filledKeys(page), ['HHCL']);
      }
      assert.deepEqual(Object.keys(await storedSlots(a)), ['HHCL']);
      const expected = cliBuild(CLI, work, { HHCL: sounds.HHCL }, 'tabs');
      assert.ok((await downloadFrom(b, '#build-image')).bytes.equals(expected));
    } finally {
      await context.close();
    }
  });

test('a 10-minute sound is refused before it is decoded, naming it, and the page grows no memory',
  async (t) => {
    // 44.1 kHz stereo: converted, it would be ten times the 60 seconds a sound may have.
    const file = sparseWav('ten-minutes.wav', { rate: 44100, channels: 2, size: 44 + 600 * 44100 * 4 });
    const { context, page } = await openPage();
    try {
      const cdp = await context.newCDPSession(page);
      // The script heap with the array buffers, decoded sounds among them: after a collection,
      // and its peak while the file is read (a collection afterwards would hide what was spent).
      const heap = async () => {
        const use = await cdp.send('Runtime.getHeapUsage');
        return use.usedSize + (use.backingStorageSize ?? 0);
      };
      await cdp.send('HeapProfiler.collectGarbage');
      const before = await heap();
      let peak = before;
      await row(page, 'TomL').locator('input[type=file]').setInputFiles(file);
      const status = () => page.locator('#status').textContent();
      // Until the file is refused or taken (as the page took it before it was bounded).
      const deadline = Date.now() + 60000;
      while (!/ten-minutes\.wav: |added/.test(await status())) {
        assert.ok(Date.now() < deadline, 'the page said nothing of ten-minutes.wav');
        peak = Math.max(peak, await heap());
        await new Promise((resolve) => setTimeout(resolve, 50));
      }
      peak = Math.max(peak, await heap());
      await idle(page);
      const said = await status();
      assert.match(said, /ten-minutes\.wav: at 31250 Hz it would be longer than 60 seconds/);
      assert.deepEqual(await filledKeys(page), []);
      const mib = (n) => `${(n / 2 ** 20).toFixed(1)} MiB`;
      t.diagnostic(`heap and array buffers: ${mib(before)} before, ${mib(peak)} at most while ` +
        'the file was read');
      assert.ok(peak - before < 8 * 2 ** 20, `the page grew by ${mib(peak - before)}`);
      assert.match(await page.locator('#limits').textContent(), /up to 60 seconds/);
    } finally {
      await context.close();
    }
  });

// An AIFF file of 16-bit samples whose header claims `frames` at `rate` Hz (a whole number
// below 65536, as the 80-bit rate field holds it), and a FLAC file whose stream information
// does: the samples themselves are a hole, never read.
function sparseAiff(name, { rate, channels, frames }) {
  const file = path.join(work, name);
  const size = 54 + 8 + frames * channels * 2;
  const head = Buffer.alloc(62);
  head.write('FORM', 0, 'ascii');
  head.writeUInt32BE(size - 8, 4);
  head.write('AIFFCOMM', 8, 'ascii');
  head.writeUInt32BE(18, 16);
  head.writeUInt16BE(channels, 20);
  head.writeUInt32BE(frames, 22);
  head.writeUInt16BE(16, 26);
  const exponent = Math.floor(Math.log2(rate));
  head.writeUInt16BE(16383 + exponent, 28);
  head.writeUInt32BE((rate * 2 ** (31 - exponent)) >>> 0, 30);
  head.write('SSND', 38, 'ascii');
  head.writeUInt32BE(size - 46, 42);
  sparse(file, head, size);
  return file;
}

function sparseFlac(name, { rate, channels, frames, size }) {
  const file = path.join(work, name);
  const head = Buffer.alloc(42);
  head.write('fLaC', 0, 'ascii');
  head.writeUInt32BE(0x80000000 + 34, 4);  // the last block, STREAMINFO, 34 bytes
  const info = 8 + 10;
  head[info] = rate >> 12;
  head[info + 1] = (rate >> 4) & 0xff;
  head[info + 2] = ((rate & 0xf) << 4) | ((channels - 1) << 1);
  head[info + 3] = (15 << 4) | Math.floor(frames / 2 ** 32);
  head.writeUInt32BE(frames % 2 ** 32, info + 4);
  sparse(file, head, size);
  return file;
}

test('sounds too long for a slot are refused by their header, whatever their kind', async () => {
  const minutes = 600;
  const cases = [
    { file: () => sparseWav('chunks.wav', { rate: 22050, size: 44 + 2 * 22050 * minutes,
      before: 'notes an editor keeps before the samples' }) },
    { file: () => sparseAiff('long.aiff', { rate: 48000, channels: 2, frames: 48000 * minutes }) },
    { file: () => sparseFlac('long.flac', { rate: 44100, channels: 2, frames: 44100 * minutes,
      size: 8 * 2 ** 20 }) },
    // 40 seconds, twice as long an octave down.
    { file: () => sparseWav('pitched.wav', { rate: 44100, size: 44 + 2 * 44100 * 40 }), pitch: '-12' },
    { file: () => writeFixture('long.mp3', Buffer.alloc(5 * 2 ** 20, 0xff)),
      says: /long\.mp3: 5,242,880 bytes, and its length is not in its header/ },
  ];
  const { context, page } = await openPage();
  try {
    for (const c of cases) {
      const file = c.file();
      const name = path.basename(file);
      await page.locator('#opt-pitch').fill(c.pitch ?? '0');
      await row(page, 'Rid2').locator('input[type=file]').setInputFiles(file);
      const said = await waitStatus(page, new RegExp(`${name.replace('.', '\\.')}: `));
      await idle(page);
      assert.match(said, c.says ?? new RegExp(`${name.replace('.', '\\.')}: at 31250 Hz it would be ` +
        'longer than 60 seconds'), name);
      assert.deepEqual(await filledKeys(page), [], name);
    }
  } finally {
    await context.close();
  }
});

test('an image with a foreign header and words the encoder never writes says both', async () => {
  const sound = writeFixture('foreign-BD1.wav', makeWav({ rate: 31250, channels: [drum(5000, 51)] }));
  const image = Buffer.from(cliBuild(CLI, work, { BD1: sound }, 'foreign'));
  // Four words before the first slot, and a stretch of BD1 with every word there is.
  image.fill(0x5a, 0, 8);
  for (let i = 0; i < 4000; i++) image.writeUInt16LE((i * 40503) & 0xffff, slots.BD1.first * 2 + 2 * i);
  const file = writeFixture('foreign.bin', image);
  const run = spawnSync(CLI, ['extract', file, '-o', path.join(work, 'foreign-out'), '--force'],
    { encoding: 'utf8' });
  const approximated = Number(/BD1: (\d+) samples? approximated/.exec(run.stderr)?.[1]);
  assert.ok(approximated > 0, run.stderr);
  assert.match(run.stderr, /header differs from Brevik's in 4 words/);

  const { context, page } = await openPage();
  try {
    await page.locator('#open-image').setInputFiles(file);
    const said = await waitStatus(page, /Opened/);
    const caption = await row(page, 'BD1').locator('.caption').textContent();
    assert.ok(said.includes(`${caption}: ${approximated.toLocaleString('en-US')} samples approximated`), said);
    assert.match(said, /header differs from Brevik's in 4 words; a rebuilt image has Brevik's silent header/);
    // Each slot keeps its own bytes, not the buffer all the opened sounds share.
    const kept = await storedSlots(page);
    const extracted = fs.readFileSync(path.join(work, 'foreign-out', 'BD1.wav'));
    assert.ok(kept.BD1.bytes.equals(extracted));
    for (const { bytes, buffer } of Object.values(kept)) assert.equal(buffer, bytes.length);
  } finally {
    await context.close();
  }
});

// A page started in a browser whose storage throws at `method` of `prototype` (a name on
// window), with the DOMException `message` and `name`.
async function openPageWithFailingStorage(prototype, method, message, name) {
  return openPage({
    init: ([p, m, text, kind]) => {
      Object.defineProperty(window[p].prototype, m, {
        value() { throw new DOMException(text, kind); },
      });
    },
    initArg: [prototype, method, message, name],
  });
}

test('with storage failing to open the page starts and says the slots will not be kept', async () => {
  const { context, page } = await openPageWithFailingStorage('IDBFactory', 'open',
    'storage is off', 'SecurityError');
  try {
    assert.match(await page.locator('#status').textContent(), /will not be kept/);
    const file = writeFixture('no-storage.wav', makeWav({ rate: 31250, channels: [drum(3000, 61)] }));
    await choose(page, 'BD1', file);
    assert.match(await page.locator('#status').textContent(), /1 sound added/);
  } finally {
    await context.close();
  }
});

test('slots the browser cannot give back leave the page started and say so', async () => {
  const { context, page } = await openPageWithFailingStorage('IDBObjectStore', 'getAll',
    'the slots are unreadable', 'UnknownError');
  try {
    assert.match(await page.locator('#status').textContent(),
      /The slots kept in this browser could not be read \(the slots are unreadable\)/);
    assert.deepEqual(await filledKeys(page), []);
  } finally {
    await context.close();
  }
});

test('the page never claims to keep slots a private window forgets', async () => {
  const { context, page } = await openPage();
  try {
    const said = await page.locator('#status').textContent();
    assert.match(said, /private window forgets them/);
    assert.match(await page.locator('.privacy').first().textContent(), /private window/);
  } finally {
    await context.close();
  }
});

describe('files and options while a sound is converted', () => {
  let context;
  let page;
  let long;
  let small;

  before(async () => {
    // 20 seconds at 44.1 kHz stereo: converting it takes the page a while.
    const tone = drum(20 * 44100, 71, 0.4);
    long = writeFixture('slow.wav', makeWav({ rate: 44100, channels: [tone, tone] }));
    small = writeFixture('small.wav', makeWav({ rate: 22050, channels: [drum(4000, 72)] }));
    ({ context, page } = await openPage());
  });

  after(async () => { await context?.close(); });

  test('a file dropped while another is converted waits for it and is read after', async () => {
    await row(page, 'TomL').locator('input[type=file]').setInputFiles(long);
    const said = await page.evaluate(async ({ name, data }) => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([Uint8Array.from(atob(data), (c) => c.charCodeAt(0))], name));
      const target = document.querySelector('[data-slot="TomM"]');
      for (const type of ['dragenter', 'dragover', 'drop']) {
        target.dispatchEvent(new DragEvent(type, { dataTransfer: transfer, bubbles: true, cancelable: true }));
      }
      return document.querySelector('#status').textContent;
    }, { name: 'small.wav', data: fs.readFileSync(small).toString('base64') });
    assert.match(said, /small\.wav will be read into Tom Mid as soon as the page is done/);
    await page.waitForFunction(() => ['TomL', 'TomM'].every((k) =>
      document.querySelector(`[data-slot="${k}"]`).classList.contains('filled')));
    await idle(page);
    assert.match(await row(page, 'TomM').locator('.file').textContent(), /small\.wav/);
  });

  test('Build pressed while a sound is converted waits for it and builds once, with it', async () => {
    let downloads = 0;
    page.on('download', () => { downloads++; });
    const offered = page.waitForEvent('download');
    await row(page, 'Clvs').locator('input[type=file]').setInputFiles(long);
    // Pressed twice while the page converts, the status line read at once.
    const said = await page.evaluate(() => {
      document.querySelector('#build-image').click();
      document.querySelector('#build-image').click();
      return document.querySelector('#status').textContent;
    });
    assert.match(said, /will be done as soon as the page is done/);
    const image = fs.readFileSync(await (await offered).path());
    await idle(page);
    await new Promise((resolve) => setTimeout(resolve, 500));
    assert.equal(downloads, 1);
    // The image holds the sound converted meanwhile.
    assert.ok(slotBytes(image, 'Clvs').some((b) => b !== 0));
    assert.match(await row(page, 'Clvs').locator('.file').textContent(), /slow\.wav/);
  });

  test('an image opened while a sound is converted is refused with a message', async () => {
    const image = writeFixture('busy.bin', cliBuild(CLI, work, { BD1: small }, 'busy'));
    const before = await filledKeys(page);
    await row(page, 'TomH').locator('input[type=file]').setInputFiles(long);
    // Chosen and the status line read in one go, while the sound is still being converted.
    const said = await page.evaluate(({ name, data }) => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([Uint8Array.from(atob(data), (c) => c.charCodeAt(0))], name));
      const input = document.querySelector('#open-image');
      input.files = transfer.files;
      input.dispatchEvent(new Event('change'));
      return document.querySelector('#status').textContent;
    }, { name: 'busy.bin', data: fs.readFileSync(image).toString('base64') });
    assert.match(said, /busy\.bin was not opened: open it again once the page is done/);
    await idle(page);
    assert.deepEqual((await filledKeys(page)).sort(), [...before, 'TomH'].sort());
  });

  test('a Normalise level the field cannot take is refused; an empty field normalises nothing',
    async () => {
      await page.check('#opt-normalize');
      const field = page.locator('#opt-normalize-db');
      const before = await storedSlots(page);
      for (const typed of ['-70', '1', '--1']) {
        await field.fill('');
        await field.focus();
        await page.keyboard.type(typed);
        await row(page, 'Cong').locator('input[type=file]').setInputFiles(small);
        const said = await waitStatus(page, /Normalise needs/);
        await idle(page);
        assert.match(said, /Normalise needs a peak level from -60 to 0 dBFS.*Nothing was read/, typed);
        assert.equal(await field.getAttribute('aria-invalid'), 'true', typed);
        assert.deepEqual(await storedSlots(page), before, typed);
        await page.evaluate(() => { document.querySelector('#status').textContent = ''; });
      }
      // Empty: the same bytes as without Normalise.
      await field.fill('');
      await choose(page, 'Cong', small);
      const empty = (await storedSlots(page)).Cong.bytes;
      await page.uncheck('#opt-normalize');
      await row(page, 'Cong').locator('.clear').click();
      await idle(page);
      await choose(page, 'Cong', small);
      assert.ok((await storedSlots(page)).Cong.bytes.equals(empty));
      assert.equal(await field.getAttribute('aria-invalid'), null);
    });
});

// ---- Installed and offline ----

// A copy of the site served on a port of its own, for the tests that stop or change it.
async function serveCopy(name) {
  const dir = path.join(work, `site-${name}`);
  fs.cpSync(SITE, dir, { recursive: true });
  const own = serve(dir);
  await new Promise((resolve) => own.listen(0, '127.0.0.1', resolve));
  return {
    dir,
    url: `http://127.0.0.1:${own.address().port}/`,
    stop: () => new Promise((resolve) => {
      own.close(resolve);
      own.closeAllConnections();
    }),
  };
}

// Waits for the status line to match, across the reloads the page may make meanwhile.
async function statusMatches(page, pattern, ms = 30000) {
  const until = Date.now() + ms;
  let text = '';
  while (Date.now() < until) {
    try {
      text = await page.locator('#status').textContent({ timeout: 1000 });
      if (pattern.test(text)) return text;
    } catch { /* between two pages */ }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error(`the status line says "${text}", not ${pattern}`);
}

async function controlled(page) {
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
}

// The page served by a copy of the site of its own (`name`), once its service worker has
// taken it over: { site, context, page, problems }.
async function openSiteCopy(name) {
  const site = await serveCopy(name);
  let opened;
  try {
    opened = await openPage({ url: site.url });
    await controlled(opened.page);
    return { site, ...opened };
  } catch (e) {
    await opened?.context.close();
    await site.stop();
    throw e;
  }
}

describe('installed and offline', () => {
  test('the manifest names the page, its colours and icons, and opens it as an app', async () => {
    const { context, page } = await openPage();
    try {
      const href = await page.locator('link[rel=manifest]').getAttribute('href');
      const manifest = await page.evaluate(async (h) => (await fetch(h)).json(), href);
      assert.match(manifest.name, /Brevik/);
      assert.equal(manifest.display, 'standalone');
      assert.equal(new URL(manifest.start_url, new URL(href, baseUrl)).href, baseUrl);
      assert.match(manifest.theme_color, /^#[0-9a-f]{6}$/i);
      assert.match(manifest.background_color, /^#[0-9a-f]{6}$/i);
      for (const icon of manifest.icons) {
        const file = path.join(SITE, icon.src);
        assert.ok(fs.existsSync(file), `${icon.src} is not in the site`);
        if (icon.type === 'image/png') {
          // The PNG's own width and height, from its header, are the sizes the manifest gives.
          const png = fs.readFileSync(file);
          assert.equal(png.toString('latin1', 1, 4), 'PNG', icon.src);
          assert.equal(`${png.readUInt32BE(16)}x${png.readUInt32BE(20)}`, icon.sizes, icon.src);
        }
      }
      assert.ok(manifest.icons.some((i) => i.sizes === '512x512'));
      assert.ok(manifest.icons.some((i) => i.sizes === '192x192'));
      // Chromium's own judgement: nothing of the page's stands in the way of installing it
      // (the tests' browser profiles are incognito ones, which install nothing).
      const cdp = await context.newCDPSession(page);
      await controlled(page);
      const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
      assert.deepEqual(installabilityErrors.filter((e) => e.errorId !== 'in-incognito'), []);
    } finally {
      await context.close();
    }
  });

  test('after one visit the page loads and builds with its server gone', async () => {
    const sounds = { BD1: 3000, SD2: 20000, HHCL: 2500, Crs1: 30000 };
    const files = {};
    let seed = 60;
    for (const [key, frames] of Object.entries(sounds)) {
      files[key] = writeFixture(`offline-${key}.wav`,
        makeWav({ rate: 31250, channels: [drum(frames, seed++)] }));
    }
    const { site, context, page, problems } = await openSiteCopy('offline');
    try {
      await site.stop();
      await assert.rejects(fetch(site.url), 'the server still answers');

      await reload(page);
      for (const [key, file] of Object.entries(files)) await choose(page, key, file);
      const { bytes } = await downloadFrom(page, '#build-image');
      assert.ok(bytes.equals(cliBuild(CLI, work, files, 'offline')), 'the page and brevik-cli differ');
      // The manual too.
      await page.goto(`${site.url}manual.html`);
      assert.match(await page.locator('h1').first().textContent(), /Brevik User Manual/);
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
      await site.stop();
    }
  });

  test('a new version of the site replaces the kept one on the next visit, and says so', async () => {
    const { site, context, page } = await openSiteCopy('update');
    try {
      const [first] = await page.evaluate(() => caches.keys());
      assert.doesNotMatch(await page.locator('#status').textContent(), /Updated/);

      // The same files stamped again are the same version: nothing to replace.
      const worker = path.join(site.dir, 'sw.js');
      const stamped = fs.readFileSync(worker, 'utf8');
      execFileSync(STAMP, [site.dir]);
      assert.equal(fs.readFileSync(worker, 'utf8'), stamped);
      // The service worker's own code is part of the version.
      const versionOf = (text) => text.match(/^const VERSION = '(\w+)';$/m)[1];
      const changedWorker = path.join(work, 'site-worker-changed');
      fs.cpSync(site.dir, changedWorker, { recursive: true });
      fs.appendFileSync(path.join(changedWorker, 'sw.js'), '// changed\n');
      execFileSync(STAMP, [changedWorker]);
      assert.notEqual(versionOf(fs.readFileSync(path.join(changedWorker, 'sw.js'), 'utf8')),
        versionOf(stamped));

      // One file changed, stamped as make web stamps it, is a new version. The reload loads the
      // version kept, once, and offers the new one; it takes over when the user says so.
      fs.appendFileSync(path.join(site.dir, 'style.css'), '\nbody { --site-version: 2; }\n');
      execFileSync(STAMP, [site.dir]);
      await page.reload();
      await page.waitForSelector('#update-news:not([hidden])');
      await page.click('#update-reload');
      await statusMatches(page, /^Updated to the new version of the page\./);
      await page.waitForSelector('body[data-ready="true"]');
      const caches = await page.evaluate(() => caches.keys());
      assert.equal(caches.length, 1, `caches: ${caches}`);
      assert.notEqual(caches[0], first);
      assert.equal(await page.evaluate(() =>
        getComputedStyle(document.body).getPropertyValue('--site-version').trim()), '2');

      // Said once: the visit after it is an ordinary one, and served without the server.
      await site.stop();
      await reload(page);
      assert.match(await page.locator('#status').textContent(), /^Ready\./);
      assert.equal(await page.evaluate(() =>
        getComputedStyle(document.body).getPropertyValue('--site-version').trim()), '2');
    } finally {
      await context.close();
      await site.stop();
    }
  });
  test('a page playing the kit when a new version comes offers the reload, and keeps playing', async () => {
    const { site, context, page } = await openSiteCopy('busy');
    try {
      const [sound] = someSounds('busy');
      await choose(page, sound.key, sound.file);
      await page.click('#audition-play');
      await page.waitForSelector('body[data-audition-playing="true"]');
      await page.evaluate(() => { window.sameLoad = true; });

      fs.appendFileSync(path.join(site.dir, 'style.css'), '\nbody { --site-version: 3; }\n');
      execFileSync(STAMP, [site.dir]);
      await page.evaluate(async () => (await navigator.serviceWorker.getRegistration()).update());
      await page.waitForSelector('#update-news:not([hidden])');
      assert.match(await page.locator('#update-news').innerText(), /A new version of the page is ready/);
      assert.equal(await page.evaluate(() => window.sameLoad), true);
      assert.equal(await page.locator('body[data-audition-playing="true"]').count(), 1);

      await page.click('#audition-stop');
      await page.click('#update-reload');
      await statusMatches(page, /^Updated to the new version of the page\./);
      await page.waitForSelector('body[data-ready="true"]');
      assert.ok(await page.locator('#update-news').isHidden());
      assert.equal(await page.evaluate(() =>
        getComputedStyle(document.body).getPropertyValue('--site-version').trim()), '3');
      assert.deepEqual(await filledKeys(page), [sound.key]);
    } finally {
      await context.close();
      await site.stop();
    }
  });
});

// ---- Keyboard, small screens and accessibility ----

// Sounds for a few slots, one with a long name.
function someSounds(prefix) {
  const long = `${prefix}-a-very-long-file-name-from-a-sample-pack-kick-drum-07.wav`;
  return [['BD1', long, 3000], ['SD1', `${prefix}-snare.wav`, 9000],
    ['SD2', `${prefix}-too-long.wav`, 20000], ['HHCL', `${prefix}-hat.wav`, 2000],
    ['Crs1', `${prefix}-crash.wav`, 30000]].map(([key, name, frames], i) => ({
    key, name, file: writeFixture(name, makeWav({ rate: 31250, channels: [drum(frames, 80 + i)] })),
  }));
}

async function fill(page, sounds) {
  for (const s of sounds) await choose(page, s.key, s.file);
}

describe('usable by keyboard, on a phone and with assistive technology', () => {
  test('axe finds nothing serious on an empty and a filled page and the manual, wide and narrow', async () => {
    const axe = fs.readFileSync(AXE, 'utf8');
    for (const viewport of [LAPTOP, PHONE]) {
      const { context, page, problems } = await openPage({ viewport: viewport });
      try {
        for (const state of ['empty', 'filled', 'the manual']) {
          if (state === 'filled') await fill(page, someSounds(`axe${viewport.width}`));
          if (state === 'the manual') {
            await Promise.all([page.waitForURL(/manual\.html$/), page.click('a[href="manual.html"] >> nth=0')]);
            assert.match(await page.locator('h1').textContent(), /Brevik User Manual/);
          }
          await page.evaluate(axe);
          const violations = await page.evaluate(async () => (await window.axe.run()).violations
            .filter((v) => v.impact === 'serious' || v.impact === 'critical')
            .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).slice(0, 5).join(', ')}`));
          assert.deepEqual(violations, [], `${viewport.width} px, ${state}`);
        }
        assert.deepEqual(problems, []);
      } finally {
        await context.close();
      }
    }
  });

  test('nothing can be pressed before the encoder has loaded, Build not before a sound', async () => {
    // The encoder held back (and no service worker to answer for the network).
    const { context, page } = await openAt(LAPTOP, { serviceWorkers: 'block' });
    try {
      let release;
      const held = new Promise((resolve) => { release = resolve; });
      await page.route(/\/brevik-\w+\.wasm$/, async (route) => { await held; await route.continue(); });
      await page.goto(baseUrl, { waitUntil: 'domcontentloaded' });
      const controls = ['#build-image', '#image-name', '#open-image', '#show-join', '#clear-all',
        '#balance', '#undo-balance', '#audition-play', '#audition-stop', '#audition-clear',
        '#audition-open', '#audition-save', '#audition-download'];
      for (const c of controls) assert.ok(await page.locator(c).isDisabled(), `${c} before the encoder`);
      assert.match(await page.locator('#status').textContent(), /Loading the encoder/);
      release();
      await page.waitForSelector('body[data-ready="true"]');
      const usable = controls.filter((c) => !['#build-image', '#undo-balance', '#audition-stop'].includes(c));
      for (const c of usable) assert.ok(await page.locator(c).isEnabled(), `${c} with the encoder`);

      // Build waits for a sound, and waits again when the last one is cleared.
      assert.ok(await page.locator('#build-image').isDisabled());
      const [sound] = someSounds('build');
      await choose(page, sound.key, sound.file);
      assert.ok(await page.locator('#build-image').isEnabled());
      await row(page, sound.key).locator('.clear').click();
      await idle(page);
      assert.ok(await page.locator('#build-image').isDisabled());
    } finally {
      await context.close();
    }
  });

  test('Enter opens a file picker as Space does', async () => {
    const { context, page } = await openPage({ viewport: LAPTOP });
    try {
      await page.click('#show-join');
      // Choosers caught from now on, before the first key.
      page.on('filechooser', () => {});
      const pickers = ['#open-image', '[data-slot="BD1"] input[type=file]',
        '[data-slot="Chna"] input[type=file]', '#audition-open', '#join-bank-1'];
      for (const picker of pickers) {
        for (const key of ['Enter', 'Space']) {
          await page.locator(picker).focus();
          const [chooser] = await Promise.all([
            page.waitForEvent('filechooser', { timeout: 5000 })
              .catch(() => { throw new Error(`${key} on ${picker} opened no file chooser`); }),
            page.keyboard.press(key)]);
          assert.equal(await chooser.element().evaluate((e) => e.matches(':focus')), true, `${picker} ${key}`);
        }
      }
    } finally {
      await context.close();
    }
  });

  test('every control shows the focus ring when Tab reaches it', async () => {
    const { context, page } = await openPage({ viewport: LAPTOP });
    try {
      await fill(page, someSounds('ring').slice(0, 2));
      await page.locator('body').focus();
      const seen = new Set();
      for (;;) {
        await page.keyboard.press('Tab');
        const focused = await page.evaluate(() => {
          const e = document.activeElement;
          // A hidden file input is shown by the button its label makes.
          const shown = e.matches('input[type=file].visually-hidden') ? e.closest('.button') : e;
          const style = getComputedStyle(shown);
          const box = shown.getBoundingClientRect();
          return { name: e.id || e.getAttribute('aria-label') || e.textContent.trim().slice(0, 30),
            grid: Boolean(e.closest('#audition-grid')), ring: style.outlineStyle !== 'none' &&
              parseFloat(style.outlineWidth) >= 2, visible: box.width > 0 && box.height > 0 };
        });
        assert.ok(!seen.has(focused.name), `Tab came back to ${focused.name}`);
        seen.add(focused.name);
        assert.ok(focused.ring && focused.visible, `no focus ring on ${focused.name}`);
        if (focused.grid) break;
      }
      assert.ok(seen.has('open-image') && seen.has('Choose the sound for Bass Drum 1') &&
        seen.has('Clear Snare Drum 1'), [...seen].join(', '));
    } finally {
      await context.close();
    }
  });

  test('clearing a slot from the keyboard keeps the focus in its row', async () => {
    const { context, page } = await openPage({ viewport: LAPTOP });
    try {
      await fill(page, someSounds('clear').slice(0, 2));
      for (const [key, press] of [['SD1', 'Enter'], ['BD1', 'Space']]) {
        await row(page, key).locator('.clear').focus();
        await page.keyboard.press(press);
        await idle(page);
        assert.ok(!(await filledKeys(page)).includes(key));
        const where = await page.evaluate(() => ({
          slot: document.activeElement.closest('[data-slot]')?.dataset.slot ?? null,
          choose: document.activeElement.matches('input[type=file]') }));
        assert.deepEqual(where, { slot: key, choose: true }, `${key} by ${press}`);
      }
    } finally {
      await context.close();
    }
  });

  test('the image is named as the user chose: the field, or the image opened', async () => {
    const { context, page } = await openPage({ viewport: LAPTOP });
    try {
      assert.equal(await page.locator('#image-name').getAttribute('aria-describedby'), 'image-name-help');
      await fill(page, someSounds('name').slice(1, 2));
      const cases = [
        { typed: 'my kit', file: 'my kit.bin' },
        { typed: 'rock-kit.BIN', file: 'rock-kit.bin' },
        { typed: 'a/b:c', file: 'a_b_c.bin' },
        { typed: '  ', file: 'brevik.bin' },
      ];
      for (const c of cases) {
        await page.locator('#image-name').fill(c.typed);
        const { name } = await downloadFrom(page, '#build-image');
        assert.equal(name, c.file, JSON.stringify(c.typed));
        assert.ok((await page.locator('#status').textContent()).includes(c.file));
      }
      const image = writeFixture('drums-2026.bin', cliBuild(CLI, work,
        { BD1: someSounds('named')[0].file }, 'named'));
      await page.locator('#open-image').setInputFiles(image);
      await page.waitForFunction(() => /Opened/.test(document.querySelector('#status').textContent));
      assert.equal(await page.locator('#image-name').inputValue(), 'drums-2026');
      const { name, bytes } = await downloadFrom(page, '#build-image');
      assert.equal(name, 'drums-2026.bin');
      assert.ok(bytes.equals(fs.readFileSync(image)));
      // The name comes back with the slots, as typed last.
      await reload(page);
      assert.equal(await page.locator('#image-name').inputValue(), 'drums-2026');
      await page.locator('#image-name').fill('second take');
      await reload(page);
      assert.equal((await downloadFrom(page, '#build-image')).name, 'second take.bin');
    } finally {
      await context.close();
    }
  });

  test('marks say what happens to a sound longer than its slot, and a sound cut to fit is marked', async () => {
    const { context, page } = await openPage({ viewport: LAPTOP });
    try {
      // Snare Drum 2 holds 32,768 bytes: 0.52 s at 31250 Hz.
      const cases = [
        { rate: 31250, frames: 20000, fit: true, marks: /^⚠ longer than the slot: cut off at 0\.52 s$/, cut: false },
        { rate: 44100, frames: 30000, fit: true, marks: /^peak -?\d+\.\d dBFS, cut to the slot's 0\.52 s with a fade$/, cut: true },
        { rate: 44100, frames: 30000, fit: false, marks: /^⚠ longer than the slot: cut off at 0\.52 s$/, cut: false },
        { rate: 44100, frames: 20000, fit: true, marks: /^peak -?\d+\.\d dBFS$/, cut: false },
      ];
      for (const [n, c] of cases.entries()) {
        await page.locator('#opt-fit').setChecked(c.fit);
        await choose(page, 'SD2', writeFixture(`marks-${n}.wav`,
          makeWav({ rate: c.rate, channels: [drum(c.frames, 90 + n)] })));
        const what = `${c.rate} Hz, ${c.frames} frames, fit ${c.fit}`;
        const marks = row(page, 'SD2').locator('.marks');
        assert.match(await marks.textContent(), c.marks, what);
        assert.doesNotMatch(await marks.getAttribute('title') ?? '', /\?/, what);
        assert.equal(/cut to fit\)$/.test(await row(page, 'SD2').locator('.file').textContent()), c.cut, what);
      }
      // The cut is still told after a reload.
      await page.locator('#opt-fit').setChecked(true);
      await choose(page, 'SD2', writeFixture('marks-again.wav',
        makeWav({ rate: 44100, channels: [drum(30000, 99)] })));
      await reload(page);
      assert.match(await row(page, 'SD2').locator('.marks').textContent(), /cut to the slot's 0\.52 s/);
    } finally {
      await context.close();
    }
  });

  test('whole sound names, buttons of 24 px at least, the drop hint and the manual, wide and narrow',
    async () => {
      for (const viewport of [LAPTOP, PHONE]) {
        const { context, page } = await openPage({ viewport: viewport });
        try {
          const hint = page.locator('.hint');
          assert.match(await hint.textContent(), /Drop sound files on a slot/);
          assert.ok((await hint.boundingBox()).y < (await row(page, 'BD1').boundingBox()).y);
          assert.ok(await hint.isVisible());
          const sounds = someSounds(`look${viewport.width}`);
          await fill(page, sounds);
          for (const s of sounds) {
            const file = row(page, s.key).locator('.file');
            assert.equal(await file.textContent(), s.name);
            const clipped = await file.evaluate((e) => e.scrollWidth > e.clientWidth ||
              e.scrollHeight > e.clientHeight || getComputedStyle(e).textOverflow === 'ellipsis');
            assert.equal(clipped, false, `${viewport.width} px: ${s.name} is cut`);
          }
          const small = await page.locator('button, .button').evaluateAll((all) => all
            .filter((b) => b.getClientRects().length && !b.closest('[hidden]'))
            .map((b) => [b.id || b.getAttribute('aria-label') || b.textContent.trim(), b.getBoundingClientRect()])
            .filter(([, r]) => r.height < 24 || r.width < 24).map(([name, r]) =>
              `${name} ${Math.round(r.width)}x${Math.round(r.height)}`));
          assert.deepEqual(small, [], `${viewport.width} px`);
          for (const link of await page.locator('a[href="manual.html"]').all()) {
            assert.ok(await link.isVisible());
          }
          const manual = await page.evaluate(async () => (await fetch('manual.html')).text());
          assert.match(manual, /<h1>Brevik User Manual<\/h1>/);
        } finally {
          await context.close();
        }
      }
    });
});
