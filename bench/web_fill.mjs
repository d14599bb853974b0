// How long the page takes to fill the 24 slots from 24 chosen files (16 at 44.1 kHz stereo and
// 8 at 31250 Hz mono, 0.2 to 2 s), in headless Chromium: the page's own measure from the files
// chosen to the slots shown, over several runs, each in a fresh profile.
// node bench/web_fill.mjs [site directory] [runs]
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { makeWav, sine } from '../tests/web/fixtures.mjs';

const SITE = path.resolve(process.argv[2] ?? 'build-web/site');
const RUNS = Number(process.argv[3] ?? 7);
const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.svg': 'image/svg+xml', '.png': 'image/png' };

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'brevik-fill-'));
const files = [];
for (let i = 0; i < 24; i++) {
  const stereo = i % 3 !== 2;
  const rate = stereo ? 44100 : 31250;
  const seconds = 0.2 + (1.8 * ((i * 7) % 24)) / 23;
  const wave = sine(Math.round(rate * seconds), rate, 110 + 20 * i, 0.5);
  const file = path.join(work, `s${String(i).padStart(2, '0')}.wav`);
  fs.writeFileSync(file, makeWav({ rate, channels: stereo ? [wave, wave] : [wave] }));
  files.push(file);
}

const server = http.createServer((req, res) => {
  const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
  const file = path.join(SITE, name === '/' ? 'index.html' : name);
  if (!file.startsWith(SITE) || !fs.existsSync(file)) return res.writeHead(404).end();
  res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] ?? 'application/octet-stream' });
  fs.createReadStream(file).pipe(res);
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const browser = await chromium.launch({ executablePath: process.env.BREVIK_CHROMIUM ?? '/usr/bin/chromium',
  headless: true, args: ['--no-sandbox', '--disable-gpu'] });
const times = [];
for (let run = 0; run < RUNS; run++) {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
  await page.waitForSelector('body[data-ready="true"]');
  await page.locator("input[type=file][multiple]").first().setInputFiles(files);
  const ms = await page.waitForFunction(() =>
    performance.getEntriesByName('brevik: files chosen to slots shown')[0]?.duration);
  times.push(await ms.jsonValue());
  await context.close();
}
await browser.close();
server.close();
fs.rmSync(work, { recursive: true, force: true });
const sorted = [...times].sort((a, b) => a - b);
console.log(`${SITE}: median ${sorted[Math.floor(RUNS / 2)].toFixed(0)} ms over ${RUNS} runs ` +
  `(${times.map((t) => t.toFixed(0)).join(', ')})`);
