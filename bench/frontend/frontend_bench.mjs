// Reports the script bundle's size (raw and Brotli) and each screen's time to first paint in Chromium.
// Figures only; nothing is asserted. Run: node bench/frontend/frontend_bench.mjs [runs]
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { dirname, extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { brotliCompressSync, constants } from 'node:zlib';

const frontend = resolve(dirname(fileURLToPath(import.meta.url)), '../../frontend');
const require = createRequire(join(frontend, 'package.json'));
const { build } = await import(pathToFileURL(require.resolve('vite')).href);
const { chromium } = require('playwright-core');
// Same Chromium and the same loopback-only host rules as the browser tests.
const launchOptions = require('./tests/browser/chromiumLaunch.json');
const runs = Number(process.argv[2] ?? 7);

function brotli(bytes) {
  return brotliCompressSync(bytes, {
    params: { [constants.BROTLI_PARAM_QUALITY]: 11, [constants.BROTLI_PARAM_LGWIN]: 22 },
  }).length;
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

const outDir = mkdtempSync(join(tmpdir(), 'orvane-bench-'));
const profile = mkdtempSync(join(tmpdir(), 'orvane-bench-chromium-'));
const types = {
  '.html': 'text/html',
  '.js': 'text/javascript',
  '.css': 'text/css',
  '.woff2': 'font/woff2',
  '.png': 'image/png',
};
const server = createServer((req, res) => {
  const path = new URL(req.url ?? '/', 'http://127.0.0.1').pathname;
  const file = normalize(join(outDir, path === '/' ? 'index.html' : path));
  if (!file.startsWith(outDir + sep)) return res.writeHead(403).end();
  try {
    res.writeHead(200, { 'Content-Type': types[extname(file)] ?? 'application/octet-stream' }).end(readFileSync(file));
  } catch {
    res.writeHead(404).end();
  }
});

try {
  await build({ root: frontend, configFile: join(frontend, 'vite.config.ts'), logLevel: 'warn', build: { outDir } });
  console.log('asset                         raw bytes   brotli bytes (q11, 22-bit window)');
  for (const name of readdirSync(join(outDir, 'assets')).sort()) {
    const bytes = readFileSync(join(outDir, 'assets', name));
    console.log(`assets/${name.padEnd(22)} ${String(bytes.length).padStart(9)}   ${String(brotli(bytes)).padStart(12)}`);
  }

  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  const base = `http://127.0.0.1:${server.address().port}/index.html`;
  const context = await chromium.launchPersistentContext(profile, launchOptions);
  await context.route(/^https:/, (route) => route.abort());
  console.log(`\nscreen       first paint ms   first contentful paint ms   (median of ${runs}, fresh page each)`);
  for (const [screen, hash] of [['splash', ''], ['quick ask', '#/spotlight'], ['bridge', '#/bridge']]) {
    const fp = [];
    const fcp = [];
    for (let i = 0; i < runs; i++) {
      const page = await context.newPage();
      await page.goto(base + hash, { waitUntil: 'load' });
      await page.waitForFunction(() => performance.getEntriesByName('first-contentful-paint').length > 0);
      const [paint, contentful] = await page.evaluate(() => [
        performance.getEntriesByName('first-paint')[0]?.startTime ?? NaN,
        performance.getEntriesByName('first-contentful-paint')[0]?.startTime ?? NaN,
      ]);
      fp.push(paint);
      fcp.push(contentful);
      await page.close();
    }
    console.log(`${screen.padEnd(12)} ${median(fp).toFixed(1).padStart(14)}   ${median(fcp).toFixed(1).padStart(25)}`);
  }
  await context.close();
} finally {
  server.close();
  rmSync(outDir, { recursive: true, force: true });
  rmSync(profile, { recursive: true, force: true });
}
