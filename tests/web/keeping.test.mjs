// What the page keeps, in Debian's headless Chromium: one version of the site whole across a
// deploy, the user's slots, pattern and settings across tabs and reloads, every failure of the
// browser's storage told, and long files refused before they take the browser's memory.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { chromium } from 'playwright-core';

import { cliBuild, drum, makeWav } from './fixtures.mjs';

const SITE = path.resolve(process.env.BREVIK_SITE ?? 'build-web/site');
const CLI = path.resolve(process.env.BREVIK_CLI ?? 'build-web/linux-cli/src/cli/brevik-cli');
const CHROMIUM = process.env.BREVIK_CHROMIUM ?? '/usr/bin/chromium';
const STAMP = path.resolve(import.meta.dirname, '../../scripts/stamp-site');
// Where the screenshots of what the user sees go, when asked for.
const SHOTS = process.env.BREVIK_SHOTS ?? null;

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.svg': 'image/svg+xml', '.png': 'image/png',
  '.webmanifest': 'application/manifest+json' };

let browser;
let work;

before(async () => {
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'brevik-keeping-'));
  browser = await chromium.launch({
    executablePath: CHROMIUM,
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
});

after(async () => {
  await browser?.close();
  fs.rmSync(work, { recursive: true, force: true });
});

// A static host: each request is answered from the folder `folderOf(name)` gives (the site's
// folders in turn, the first that has the file), and noted in `requests`.
async function host(folderOf) {
  const requests = [];
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    requests.push(name);
    const file = folderOf(name).map((root) => path.join(root, name === '/' ? 'index.html' : name))
      .find((f) => fs.existsSync(f) && fs.statSync(f).isFile());
    if (!file) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] ?? 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    requests,
    stop: () => new Promise((resolve) => {
      server.close(resolve);
      server.closeAllConnections();
    }),
  };
}

// A copy of the built site of its own.
function siteCopy(name) {
  const dir = path.join(work, name);
  fs.cpSync(SITE, dir, { recursive: true });
  return dir;
}

// The next version of the site in `dir` (a copy): another module, so another loader and core
// (as a new build makes them, before stamp-site names them), and a style that tells it,
// stamped as make web stamps it.
function nextVersion(dir, version) {
  const named = (pattern) => fs.readdirSync(dir).find((f) => pattern.test(f));
  const wasm = named(/^brevik-\w+\.wasm$/);
  const loader = named(/^brevik-\w+\.js$/);
  const core = named(/^core-[0-9a-f]+\.js$/);
  // A custom section at the end of the module: the same code, other bytes.
  const tag = Buffer.from(`v${version}`);
  const section = Buffer.concat([Buffer.from([0, tag.length + 1, tag.length]), tag]);
  fs.writeFileSync(path.join(dir, 'brevik.wasm'),
    Buffer.concat([fs.readFileSync(path.join(dir, wasm)), section]));
  const rewrite = (from, to, replace) => {
    fs.writeFileSync(path.join(dir, to), replace(fs.readFileSync(path.join(dir, from), 'utf8')));
    if (from !== to) fs.rmSync(path.join(dir, from));
  };
  fs.rmSync(path.join(dir, wasm));
  rewrite(loader, 'brevik.js', (t) => t.replaceAll(wasm, 'brevik.wasm'));
  rewrite(core, 'core.js', (t) => t.replaceAll(loader, 'brevik.js'));
  rewrite('app.js', 'app.js', (t) => t.replaceAll(core, 'core.js'));
  fs.appendFileSync(path.join(dir, 'style.css'), `\nbody { --site-version: ${version}; }\n`);
  execFileSync(STAMP, [dir]);
}

// The SHA-256 of every file of a site folder, by name.
function hashes(dir) {
  return Object.fromEntries(fs.readdirSync(dir).map((f) =>
    [f, crypto.createHash('sha256').update(fs.readFileSync(path.join(dir, f))).digest('hex')]));
}

// Every cache of the page's origin: { name: { file: SHA-256 } }.
function cachedFiles(page) {
  return page.evaluate(async () => {
    const out = {};
    for (const name of await caches.keys()) {
      const cache = await caches.open(name);
      out[name] = {};
      for (const request of await cache.keys()) {
        const bytes = await (await cache.match(request)).arrayBuffer();
        const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
        const file = new URL(request.url).pathname.slice(1) || './';
        out[name][file] = [...digest].map((b) => b.toString(16).padStart(2, '0')).join('');
      }
    }
    return out;
  });
}

async function openAt(url, options = {}) {
  const context = await browser.newContext({ viewport: { width: 1366, height: 768 }, ...options });
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(e.message));
  page.on('dialog', (d) => d.accept());
  if (url) {
    await page.goto(url);
    await page.waitForSelector('body[data-ready="true"]');
  }
  return { context, page, problems };
}

async function ready(page) {
  await page.waitForSelector('body[data-ready="true"]');
}

async function idle(page) {
  await page.waitForFunction(() => !document.body.hasAttribute('aria-busy'));
}

function row(page, key) { return page.locator(`[data-slot="${key}"]`); }

async function choose(page, key, file) {
  await row(page, key).locator('input[type=file]').setInputFiles(file);
  await page.waitForFunction((k) => document.querySelector(`[data-slot="${k}"]`)
    .classList.contains('filled'), key);
  await idle(page);
}

async function filledKeys(page) {
  return page.locator('.slot.filled').evaluateAll((rows) => rows.map((r) => r.dataset.slot));
}

async function downloadFrom(page, selector) {
  const [download] = await Promise.all([page.waitForEvent('download'), page.click(selector)]);
  const file = path.join(work, `download-${Date.now()}-${download.suggestedFilename()}`);
  await download.saveAs(file);
  return fs.readFileSync(file);
}

function writeFixture(name, bytes) {
  const file = path.join(work, name);
  fs.writeFileSync(file, bytes);
  return file;
}

async function controlled(page) {
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
}

function siteVersion(page) {
  return page.evaluate(() => getComputedStyle(document.body).getPropertyValue('--site-version').trim());
}

async function assertSettings(page, { pitch, normalise, level, joinOpen }) {
  assert.equal(await page.locator('#opt-pitch').inputValue(), pitch);
  assert.equal(await page.locator('#opt-normalize').isChecked(), normalise);
  assert.equal(await page.locator('#opt-normalize-db').inputValue(), level);
  assert.equal(await page.locator('#join').isVisible(), joinOpen);
  assert.equal(await page.locator('#show-join').getAttribute('aria-expanded'), String(joinOpen));
}

async function shot(page, name) {
  if (SHOTS) await page.screenshot({ path: path.join(SHOTS, name), fullPage: false });
}

describe('a deploy never leaves a page or its cache with two versions', () => {
  test('a new version landing between the loader and the module: the page runs one version, ' +
    'the cache holds one whole', async () => {
    const first = siteCopy('race-1');
    const second = siteCopy('race-2');
    nextVersion(second, 2);
    const old = hashes(first);
    const next = hashes(second);
    // The host switches to the new version as soon as the first version's loader is asked
    // for, and keeps the files it served before (as a host does that a deploy adds to).
    let deployed = false;
    const site = await host((name) => {
      const folders = deployed ? [second, first] : [first];
      if (/^\/brevik-\w+\.js$/.test(name)) deployed = true;
      return folders;
    });
    const { context, page, problems } = await openAt(null);
    try {
      await page.goto(site.url);
      await ready(page);
      assert.ok(deployed, 'the deploy came before the loader');
      assert.doesNotMatch(await page.locator('#status').textContent(), /could not be loaded/);
      // The loader the page ran names its module by its hash, and the module it fetched is that.
      const loaded = await page.evaluate(() => performance.getEntriesByType('resource')
        .map((e) => new URL(e.name).pathname.slice(1)).filter((f) => /^brevik-\w+\.(js|wasm)$/.test(f)));
      const loader = loaded.find((f) => f.endsWith('.js'));
      assert.deepEqual(loaded, [loader, loaded.find((f) => f.endsWith('.wasm'))]);
      assert.ok(fs.readFileSync(path.join(first, loader), 'utf8').includes(`"${loaded[1]}"`));
      assert.ok(loaded[1] in old && !(loaded[1] in next));
      // The core's worker builds with the same version: the image brevik-cli builds.
      const sound = writeFixture('race.wav', makeWav({ rate: 31250, channels: [drum(6000, 7)] }));
      await choose(page, 'BD1', sound);
      await page.waitForSelector('body[data-core-thread="worker"]');
      assert.ok((await downloadFrom(page, '#build-image')).equals(cliBuild(CLI, work, { BD1: sound }, 'race')));

      // Each cache is of one version: every file as one site has it (while it is filled, a
      // part of one).
      const ofOne = (files) => [old, next].some((site) =>
        Object.entries(files).every(([f, hash]) => site[f === './' ? 'index.html' : f] === hash));
      for (const [name, files] of Object.entries(await cachedFiles(page))) {
        assert.ok(ofOne(files), `${name} mixes two versions`);
      }
      // Once the page is kept, it runs offline, one version whole.
      await page.reload();
      await ready(page);
      await controlled(page);
      for (const [name, files] of Object.entries(await cachedFiles(page))) {
        assert.ok(ofOne(files), `${name} mixes two versions`);
        assert.equal(Object.keys(files).length, Object.keys(next).length, `${name} is not whole`);
      }
      await site.stop();
      await page.reload();
      await ready(page);
      assert.match(await page.locator('#status').textContent(), /1 slot restored/);
      assert.equal(await siteVersion(page), '2');
      // The core's worker runs offline too: the core it is named is kept.
      await page.waitForSelector('body[data-core-thread="worker"]');
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
      await site.stop();
    }
  });

  test('a service worker whose files changed while it kept them is dropped, and the page says so',
    async () => {
      const first = siteCopy('torn-1');
      const second = siteCopy('torn-2');
      nextVersion(second, 2);
      // The first version's page and service worker, then every file the worker keeps from
      // the second: it cannot keep its version whole.
      let deployed = false;
      const site = await host((name) => {
        if (name === '/sw.js') {
          const served = deployed;
          deployed = true;
          return served ? [second] : [first];
        }
        return deployed ? [second, first] : [first];
      });
      const { context, page } = await openAt(site.url);
      try {
        await page.waitForSelector('#offline-news:not([hidden])');
        assert.match(await page.locator('#offline-news').textContent(),
          /cannot be kept for use without the network \(the browser refused to keep it, or the site changed meanwhile; reload the page to try again\)/);
        assert.deepEqual(await page.evaluate(() => caches.keys()), []);
        assert.equal(await page.evaluate(() => navigator.serviceWorker.controller), null);
      } finally {
        await context.close();
        await site.stop();
      }
    });
});

describe('a new version is taken when the user says so, in every tab', () => {
  test('a tab another tab updated is not reloaded under the user: it offers "Reload now"',
    async () => {
      const dir = siteCopy('tabs-update');
      const site = await host(() => [dir]);
      const { context, page: a } = await openAt(site.url);
      try {
        await controlled(a);
        const b = await context.newPage();
        await b.goto(site.url);
        await ready(b);
        await controlled(b);
        await b.evaluate(() => {
          window.sameLoad = true;
          navigator.serviceWorker.addEventListener('controllerchange', () => { window.newWorker = true; });
        });

        // Settings of b's not kept anywhere else: a reload must not lose them.
        await b.locator('#opt-pitch').fill('5');
        await b.locator('#opt-normalize').check();
        await b.locator('#opt-normalize-db').fill('-3');
        await b.click('#show-join');

        nextVersion(dir, 2);
        await a.evaluate(async () => (await navigator.serviceWorker.getRegistration()).update());
        await a.waitForSelector('#update-news:not([hidden])');
        await shot(a, 'reload-now.png');
        await a.click('#update-reload');
        await a.waitForFunction(() => /^Updated to the new version/.test(document.querySelector('#status')?.textContent));
        await ready(a);
        assert.equal(await siteVersion(a), '2');

        // The other tab now runs beside the new version, as it was, and offers it.
        await b.waitForFunction(() => window.newWorker === true);
        await b.waitForSelector('#update-news:not([hidden])');
        await b.waitForTimeout(1500);
        assert.equal(await b.evaluate(() => window.sameLoad), true);
        assert.equal(await siteVersion(b), '');
        await b.click('#update-reload');
        await b.waitForFunction(() => /^Updated to the new version/.test(document.querySelector('#status')?.textContent));
        await ready(b);
        assert.equal(await siteVersion(b), '2');
        await assertSettings(b, { pitch: '5', normalise: true, level: '-3', joinOpen: true });
      } finally {
        await context.close();
        await site.stop();
      }
    });
});

// The page's own site, served as built.
let own;
before(async () => { own = await host(() => [SITE]); });
after(async () => { await own?.stop(); });

// Two tabs of one browser profile on the page.
async function twoTabs() {
  const { context, page: a } = await openAt(own.url);
  const b = await context.newPage();
  b.on('dialog', (d) => d.accept());
  await b.goto(own.url);
  await ready(b);
  return { context, a, b };
}

function cell(page, key, step) {
  return page.locator(`input[data-step-slot="${key}"][data-step="${step}"]`);
}

// A record of the kit store as the browser keeps it, read in the page.
function keptKit(page, key) {
  return page.evaluate((k) => new Promise((resolve, reject) => {
    const open = indexedDB.open('brevik');
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const db = open.result;
      const get = db.transaction('kit').objectStore('kit').get(k);
      get.onsuccess = () => { db.close(); resolve(get.result ?? null); };
      get.onerror = () => reject(get.error);
    };
  }), key);
}

function keptPattern(page) { return keptKit(page, 'pattern'); }

async function kitSays(page, pattern) {
  await page.waitForFunction((p) => new RegExp(p).test(
    document.querySelector('#audition-status').textContent), pattern.source);
  return page.locator('#audition-status').textContent();
}

async function statusSays(page, pattern) {
  await page.waitForFunction((p) => new RegExp(p).test(document.querySelector('#status').textContent),
    pattern.source);
  return page.locator('#status').textContent();
}

describe('tabs and storage: one truth, every failure told', () => {
  test('the pattern and its tempo are kept and shown in every tab, as the slots are', async () => {
    const { context, a, b } = await twoTabs();
    try {
      await cell(a, 'Crs1', 3).check();
      await b.waitForFunction(() => document.querySelector('[data-step-slot="Crs1"][data-step="3"]').checked);
      assert.match(await b.locator('#audition-status').textContent(), /Pattern changed in another tab/);
      await b.locator('#audition-tempo').fill('90');
      await a.waitForFunction(() => document.querySelector('#audition-tempo').value === '90');
      // A tick in the tab that heard of the tempo keeps it, and the other's tick.
      await cell(a, 'Rid1', 5).check();
      await b.waitForFunction(() => document.querySelector('[data-step-slot="Rid1"][data-step="5"]').checked);
      for (const page of [a, b]) {
        await page.reload();
        await ready(page);
        assert.equal(await page.locator('#audition-tempo').inputValue(), '90');
        assert.ok(await cell(page, 'Crs1', 3).isChecked());
        assert.ok(await cell(page, 'Rid1', 5).isChecked());
      }
      assert.match(await keptPattern(a), /^tempo 90\n/);
    } finally {
      await context.close();
    }
  });

  test('a pattern change the browser refuses is said, and the grid is as kept', async () => {
    const { context, page } = await openAt(own.url);
    try {
      await cell(page, 'Crs1', 2).check();
      await page.waitForFunction(() => document.querySelector('[data-step-slot="Crs1"][data-step="2"]').checked);
      const before = await keptPattern(page);
      await page.evaluate(() => {
        const put = IDBObjectStore.prototype.put;
        IDBObjectStore.prototype.put = function refuse(value, key) {
          if (key === 'pattern') throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
          return put.call(this, value, key);
        };
      });
      await cell(page, 'Crs1', 6).click();
      const said = await kitSays(page, /could not be kept/);
      assert.equal(said, 'The change of the pattern could not be kept (this browser has no room ' +
        'left for the page): the pattern is as it was.');
      assert.equal(await cell(page, 'Crs1', 6).isChecked(), false);
      assert.ok(await cell(page, 'Crs1', 2).isChecked());
      assert.equal(await page.locator('#audition-status').getAttribute('role'), 'alert');
      await page.reload();
      await ready(page);
      assert.equal(await keptPattern(page), before);
      assert.equal(await cell(page, 'Crs1', 6).isChecked(), false);
      assert.ok(await cell(page, 'Crs1', 2).isChecked());
    } finally {
      await context.close();
    }
  });

  test('a newer store in a new tab: the old tab lets go and says so, and the new one starts',
    async () => {
      const sound = writeFixture('store-version.wav', makeWav({ rate: 31250, channels: [drum(3000, 3)] }));
      const { context, page: old } = await openAt(own.url);
      try {
        // A page that ignores the news, as a version of the page before it was told: the new
        // tab waits for it, and says so.
        const deaf = await context.newPage();
        await deaf.addInitScript(() => {
          Object.defineProperty(IDBDatabase.prototype, 'onversionchange', { set() {}, get() { return null; } });
        });
        await deaf.goto(own.url);
        await ready(deaf);
        const next = await context.newPage();
        // The next version of the store.
        await next.addInitScript(() => {
          const open = IDBFactory.prototype.open;
          IDBFactory.prototype.open = function newer(name, version) {
            return open.call(this, name, version === undefined ? undefined : version + 1);
          };
        });
        await next.goto(own.url);
        await next.waitForSelector('#store-news:not([hidden])');
        assert.match(await next.locator('#store-news').textContent(), /^Another tab holds an older version of this page open/);
        assert.equal(await next.locator('body[data-ready="true"]').count(), 0);
        await deaf.close();
        await ready(next);
        assert.ok(await next.locator('#store-news').isHidden());
        await choose(next, 'BD1', sound);

        // The old tab let go at once, and says so, and of every change after.
        await old.waitForSelector('#store-news:not([hidden])');
        assert.match(await old.locator('#store-news').textContent(),
          /^A newer version of this page was opened in another tab: .* Reload this tab/);
        assert.deepEqual(await filledKeys(old), []);
        await row(old, 'SD1').locator('input[type=file]').setInputFiles(sound);
        assert.match(await statusSays(old, /could not be kept/), new RegExp('^store-version\\.wav in .* could not ' +
          'be kept \\(this tab let go of what it keeps for a newer version of the page in another tab: ' +
          'reload this tab\\): nothing was changed\\.'));
        await cell(old, 'Crs1', 6).click();
        assert.match(await kitSays(old, /could not be kept/), /reload this tab/);
        assert.equal(await cell(old, 'Crs1', 6).isChecked(), false);
      } finally {
        await context.close();
      }
    });

  test("site data cleared while the page is open: the store is opened again and keeps what the page shows",
    async () => {
      const sounds = ['BD1', 'SD1', 'HHCL'].map((key, i) => writeFixture(`cleared-${key}.wav`,
        makeWav({ rate: 31250, channels: [drum(2000 + 500 * i, 20 + i)] })));
      const { context, page } = await openAt(own.url);
      try {
        await choose(page, 'BD1', sounds[0]);
        await cell(page, 'Crs1', 4).check();
        await page.locator('#opt-pitch').fill('3');
        await page.locator('#opt-pitch').blur();
        const cdp = await context.newCDPSession(page);
        await cdp.send('Storage.clearDataForOrigin', { origin: new URL(own.url).origin, storageTypes: 'indexeddb' });

        await choose(page, 'SD1', sounds[1]);
        assert.match(await page.locator('#status').textContent(), /^1 sound added\.$/);
        await page.waitForSelector('#store-news:not([hidden])');
        assert.match(await page.locator('#store-news').textContent(), /cleared while it was open: the slots, the pattern and the settings shown are kept again/);
        await page.reload();
        await ready(page);
        assert.deepEqual(await filledKeys(page), ['BD1', 'SD1']);
        assert.ok(await cell(page, 'Crs1', 4).isChecked());
        assert.equal(await page.locator('#opt-pitch').inputValue(), '3');

        // Cleared again, and the store cannot be opened any more: said, with what to do.
        await cdp.send('Storage.clearDataForOrigin', { origin: new URL(own.url).origin, storageTypes: 'indexeddb' });
        await page.evaluate(() => {
          IDBFactory.prototype.open = () => { throw new DOMException('storage is off', 'SecurityError'); };
        });
        await row(page, 'HHCL').locator('input[type=file]').setInputFiles(sounds[2]);
        assert.match(await statusSays(page, /could not be kept/), /could not be kept \(this browser's data for the page was cleared and cannot be opened again: reload the page\): nothing was changed\./);
        assert.deepEqual(await filledKeys(page), ['BD1', 'SD1']);
        assert.match(await page.locator('#store-news').textContent(), /cannot keep anything again \(storage is off\): reload the page/);
      } finally {
        await context.close();
      }
    });

  test('storage blocked: the page works, and says it keeps neither the slots nor itself offline',
    async () => {
      const context = await browser.newContext();
      try {
        await context.addInitScript(() => {
          IDBFactory.prototype.open = () => { throw new DOMException('access denied', 'SecurityError'); };
          ServiceWorkerContainer.prototype.register = () => Promise.reject(new DOMException(
            'Failed to register a ServiceWorker: The user denied permission to use Service Worker.', 'SecurityError'));
        });
        const page = await context.newPage();
        await page.goto(own.url);
        await ready(page);
        assert.match(await page.locator('#status').textContent(), /will not be kept/);
        await page.waitForSelector('#offline-news:not([hidden])');
        assert.match(await page.locator('#offline-news').textContent(),
          /^This page cannot be kept for use without the network \(Failed to register a ServiceWorker: The user denied permission to use Service Worker\.\): it works while you are online\.$/);
      } finally {
        await context.close();
      }
    });

  test('the settings come back after a reload', async () => {
    const { context, page } = await openAt(own.url);
    try {
      await page.locator('#opt-pitch').fill('-7');
      await page.locator('#opt-normalize').check();
      await page.locator('#opt-normalize-db').fill('-6');
      await page.locator('#opt-fit').uncheck();
      await page.click('#show-join');
      await page.selectOption('#balance-target', 'lufs');
      await page.locator('#balance-lufs').fill('-20');
      await page.locator('#balance-lufs').blur();
      // Kept once the fields have settled.
      for (;;) {
        const kept = await keptKit(page, 'settings');
        if (kept?.['balance-lufs'] === '-20' && kept['opt-pitch'] === '-7' && kept.joinOpen) break;
        await page.waitForTimeout(100);
      }
      await page.reload();
      await ready(page);
      await assertSettings(page, { pitch: '-7', normalise: true, level: '-6', joinOpen: true });
      assert.equal(await page.locator('#opt-fit').isChecked(), false);
      assert.equal(await page.locator('#balance-lufs').inputValue(), '-20');
      assert.ok(await page.locator('#balance-lufs').isEnabled());
      assert.match(await page.locator('#opt-pitch-length').textContent(), /×1\.50 length/);
    } finally {
      await context.close();
    }
  });
});

// ---- Long files ----

// A sound made by ffmpeg from its lavfi source `source` (a sine of `seconds`) with `codec`.
function ffmpeg(name, { seconds, rate, codec }) {
  const file = path.join(work, name);
  execFileSync('ffmpeg', ['-v', 'error', '-y', '-f', 'lavfi', '-i',
    `sine=frequency=220:sample_rate=${rate}:duration=${seconds}`, ...codec, file]);
  return file;
}

// The resident memory of the browser's renderers, in bytes, as Linux counts it.
async function rendererBytes(cdp) {
  const { processInfo } = await cdp.send('SystemInfo.getProcessInfo');
  let bytes = 0;
  for (const { type, id } of processInfo) {
    if (type !== 'renderer') continue;
    try {
      const rss = /VmRSS:\s+(\d+) kB/.exec(fs.readFileSync(`/proc/${id}/status`, 'utf8'));
      bytes += Number(rss?.[1] ?? 0) * 1024;
    } catch { /* ended meanwhile */ }
  }
  return bytes;
}

// Counts, in the page, every sound the browser is asked to decode.
function countDecodes() {
  const decode = BaseAudioContext.prototype.decodeAudioData;
  window.decodes = 0;
  BaseAudioContext.prototype.decodeAudioData = function counted(...args) {
    window.decodes += 1;
    return decode.apply(this, args);
  };
}

describe('long files never take the browser down', () => {
  const mib = (n) => `${(n / 2 ** 20).toFixed(1)} MiB`;

  test('an hour of Ogg Opus at 1.9 MiB is refused before it is decoded, the slot untouched',
    async (t) => {
      const hour = ffmpeg('an-hour.ogg', { seconds: 3600, rate: 8000,
        codec: ['-c:a', 'libopus', '-b:a', '4k', '-compression_level', '0', '-frame_duration', '60'] });
      const kept = writeFixture('kept-tom.wav', makeWav({ rate: 31250, channels: [drum(4000, 5)] }));
      const context = await browser.newContext({ viewport: { width: 1366, height: 768 } });
      try {
        await context.addInitScript(countDecodes);
        const page = await context.newPage();
        await page.goto(own.url);
        await ready(page);
        await choose(page, 'TomL', kept);
        const cdp = await browser.newBrowserCDPSession();
        const before = await rendererBytes(cdp);
        let peak = before;
        await row(page, 'TomL').locator('input[type=file]').setInputFiles(hour);
        while (!/an-hour\.ogg: /.test(await page.locator('#status').textContent())) {
          peak = Math.max(peak, await rendererBytes(cdp));
          await page.waitForTimeout(50);
        }
        peak = Math.max(peak, await rendererBytes(cdp));
        await idle(page);
        t.diagnostic(`renderers: ${mib(before)} before, ${mib(peak)} at most while an-hour.ogg ` +
          `(${mib(fs.statSync(hour).size)}) was refused: ${mib(peak - before)} more`);
        assert.equal(await page.locator('#status').textContent(), 'an-hour.ogg: at 31250 Hz it ' +
          'would be longer than 60 seconds, far too long for any slot: it plays 1:00:00 (Ogg Opus). ' +
          'Nothing was read; the slot is as it was.');
        assert.equal(await page.evaluate(() => window.decodes), 0);
        assert.equal(await row(page, 'TomL').locator('.file').textContent(), 'kept-tom.wav');
        await page.waitForSelector('#cancel-job', { state: 'hidden' });
        await shot(page, 'refused-long-file.png');
      } finally {
        await context.close();
      }
    });

  test('MP3 and Ogg Vorbis are judged by their headers: the long refused undecoded, the short read',
    async () => {
      const cases = [
        { file: ffmpeg('ten-minutes.mp3', { seconds: 600, rate: 22050, codec: ['-c:a', 'libmp3lame', '-b:a', '32k'] }),
          plays: '10:00 (MP3)' },
        // Without the Info header: by its frames' bit rate.
        { file: ffmpeg('no-info.mp3', { seconds: 75, rate: 44100,
          codec: ['-c:a', 'libmp3lame', '-b:a', '64k', '-write_xing', '0'] }), plays: '1:15 (MP3)' },
        { file: ffmpeg('two-minutes.ogg', { seconds: 120, rate: 44100, codec: ['-c:a', 'libvorbis', '-q:a', '0'] }),
          plays: '2:00 (Ogg Vorbis)' },
        // 40 seconds an octave down is 80.
        { file: ffmpeg('forty.opus', { seconds: 40, rate: 48000, codec: ['-c:a', 'libopus', '-b:a', '8k'] }),
          pitch: '-12', plays: '0:40 (Ogg Opus)' },
        { file: ffmpeg('short.mp3', { seconds: 3, rate: 44100, codec: ['-c:a', 'libmp3lame', '-b:a', '64k'] }) },
        { file: ffmpeg('short.ogg', { seconds: 3, rate: 48000, codec: ['-c:a', 'libvorbis'] }) },
        { file: ffmpeg('short.opus', { seconds: 58, rate: 48000, codec: ['-c:a', 'libopus', '-b:a', '8k'] }) },
      ];
      const context = await browser.newContext();
      try {
        await context.addInitScript(countDecodes);
        const page = await context.newPage();
        await page.goto(own.url);
        await ready(page);
        for (const c of cases) {
          const name = path.basename(c.file);
          await page.locator('#opt-pitch').fill(c.pitch ?? '0');
          await page.evaluate(() => { window.decodes = 0; });
          await row(page, 'Rid2').locator('input[type=file]').setInputFiles(c.file);
          await page.waitForFunction(() => /: |added/.test(document.querySelector('#status').textContent));
          await idle(page);
          const said = await page.locator('#status').textContent();
          if (c.plays) {
            assert.ok(said.startsWith(`${name}: at 31250 Hz it would be longer than 60 seconds, far ` +
              `too long for any slot: it plays ${c.plays}.`), said);
            assert.equal(await page.evaluate(() => window.decodes), 0, name);
            assert.equal(await row(page, 'Rid2').locator('.file').textContent(), 'empty', name);
          } else {
            assert.equal(said, '1 sound added.', name);
            assert.match(await row(page, 'Rid2').locator('.file').textContent(), new RegExp(`^${name.replace('.', '\\.')} \\(converted`));
            await row(page, 'Rid2').locator('.clear').click();
            await idle(page);
          }
        }
      } finally {
        await context.close();
      }
    });

  test('Cancel beside the progress stops a long conversion at once, and nothing changes', async () => {
    const sound = writeFixture('held.wav', makeWav({ rate: 44100, channels: [drum(44100, 8), drum(44100, 9)] }));
    const small = writeFixture('after-cancel.wav', makeWav({ rate: 22050, channels: [drum(5000, 10)] }));
    const context = await browser.newContext();
    try {
      // A decoding that takes as long as the test wants: the browser's, once released.
      await context.addInitScript(() => {
        const decode = BaseAudioContext.prototype.decodeAudioData;
        window.holdDecodes = true;
        BaseAudioContext.prototype.decodeAudioData = function held(...args) {
          if (!window.holdDecodes) return decode.apply(this, args);
          return new Promise((resolve, reject) => {
            window.releaseDecode = () => decode.apply(this, args).then(resolve, reject);
          });
        };
      });
      const page = await context.newPage();
      await page.goto(own.url);
      await ready(page);
      await row(page, 'Crs2').locator('input[type=file]').setInputFiles(sound);
      await page.waitForSelector('#cancel-job:not([hidden])');
      assert.ok(await page.locator('#progress').isVisible());
      await page.click('#cancel-job');
      await idle(page);
      assert.equal(await page.locator('#status').textContent(), 'Cancelled: nothing was changed.');
      assert.ok(await page.locator('#cancel-job').isHidden());
      assert.ok(await page.locator('#progress').isHidden());
      // The decoding ending after it changes nothing.
      await page.evaluate(() => { window.holdDecodes = false; window.releaseDecode(); });
      await page.waitForTimeout(500);
      assert.deepEqual(await filledKeys(page), []);
      assert.equal(await page.locator('#status').textContent(), 'Cancelled: nothing was changed.');
      // The next job runs as ever, on a new worker.
      await choose(page, 'Crs2', small);
      assert.match(await page.locator('#status').textContent(), /^1 sound added/);
      await page.waitForSelector('body[data-core-thread="worker"]');
      await page.reload();
      await ready(page);
      assert.deepEqual(await filledKeys(page), ['Crs2']);
    } finally {
      await context.close();
    }
  });
});
