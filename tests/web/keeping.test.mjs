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
          /cannot be kept for use without the network \(the site changed while the page was being kept; reload/);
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
      } finally {
        await context.close();
        await site.stop();
      }
    });
});
