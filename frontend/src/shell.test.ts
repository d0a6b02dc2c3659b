import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { dirname, join, relative } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'vite';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';

const root = join(dirname(fileURLToPath(import.meta.url)), '..');
const require = createRequire(import.meta.url);

function files(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    return statSync(path).isDirectory() ? files(path) : [path];
  });
}

describe('the built front end', () => {
  let out: string;
  let list: string[];

  beforeAll(async () => {
    out = mkdtempSync(join(tmpdir(), 'orvane-dist-'));
    await build({ root, logLevel: 'silent', build: { outDir: out, emptyOutDir: true } });
    list = files(out).map((f) => `/${relative(out, f)}`).sort();
  }, 60_000);
  afterAll(() => rmSync(out, { recursive: true, force: true }));

  test('holds exactly the thirteen assets', () => {
    const named = list.map((p) => p.replace(/^\/assets\/index-[\w-]+\.(js|css)$/, '/assets/index.$1')).sort();
    expect(named).toEqual([
      '/assets/index.css',
      '/assets/index.js',
      '/fonts/bench-code.woff2',
      '/fonts/bench-display.woff2',
      '/fonts/bench-text.woff2',
      '/fonts/grotesk-var.woff2',
      '/fonts/inter-var.woff2',
      '/fonts/jetbrains-var.woff2',
      '/index.html',
      '/orvane-icon-light.png',
      '/orvane-icon.png',
      '/orvane-logo-light.png',
      '/orvane-logo.png',
    ]);
  });

  test('the shell names the bundle and stylesheet in its head, in order, and has no inline script', () => {
    const html = readFileSync(join(out, 'index.html'), 'utf8');
    const js = list.find((p) => p.endsWith('.js'));
    const css = list.find((p) => p.endsWith('.css'));
    const head = html.slice(html.indexOf('<head>'), html.indexOf('</head>'));
    const order = [
      '<meta charset="UTF-8" />',
      '<meta name="viewport" content="width=device-width, initial-scale=1.0" />',
      '<title>Orvane</title>',
      `<script type="module" crossorigin src="${js}"></script>`,
      `<link rel="stylesheet" crossorigin href="${css}">`,
    ].map((tag) => head.indexOf(tag));
    expect(order.every((at) => at >= 0)).toBe(true);
    expect([...order].sort((a, b) => a - b)).toEqual(order);
    expect(html).toContain('<html lang="en">');
    expect(html).toContain('<body style="background:#09090B;margin:0;">');
    expect(html).toMatch(/<div id="root"><\/div>/);
    expect(html.match(/<script/g)).toHaveLength(1);
  });

  test('the fonts are the package files and the stylesheet points at three of them', () => {
    const pkg = (name: string, file: string) =>
      readFileSync(join(dirname(require.resolve(`${name}/package.json`)), 'files', file));
    expect(readFileSync(join(out, 'fonts/inter-var.woff2'))).toEqual(pkg('@fontsource-variable/inter', 'inter-latin-wght-normal.woff2'));
    expect(readFileSync(join(out, 'fonts/bench-display.woff2'))).toEqual(
      pkg('@fontsource/bricolage-grotesque', 'bricolage-grotesque-latin-800-normal.woff2'),
    );
    const css = readFileSync(join(out, list.find((p) => p.endsWith('.css'))!.slice(1)), 'utf8');
    expect(css.match(/url\([^)]*\)/g)?.sort()).toEqual([
      'url(/fonts/grotesk-var.woff2)',
      'url(/fonts/inter-var.woff2)',
      'url(/fonts/jetbrains-var.woff2)',
    ]);
  });

  test('every class begins with ov- and every keyframe name with ov', () => {
    const css = readFileSync(join(out, list.find((p) => p.endsWith('.css'))!.slice(1)), 'utf8');
    const classes = new Set(css.match(/\.[A-Za-z_][\w-]*/g)?.filter((c) => !/^\.\d/.test(c)));
    expect([...classes].filter((c) => !c.startsWith('.ov-') && c !== '.is-exiting' && c !== '.woff2')).toEqual([]);
    const frames = css.match(/@keyframes\s+([\w-]+)/g)?.map((k) => k.split(/\s+/)[1]) ?? [];
    expect(frames.length).toBeGreaterThanOrEqual(34);
    expect(frames.filter((k) => !k.startsWith('ov'))).toEqual([]);
  });

  test('the images have the stated sizes', () => {
    const size = (name: string) => {
      const png = readFileSync(join(out, name));
      return [png.readUInt32BE(16), png.readUInt32BE(20), png[25]];
    };
    // Width, height and colour type 6 (RGBA).
    expect(size('orvane-logo.png')).toEqual([1170, 450, 6]);
    expect(size('orvane-logo-light.png')).toEqual([1170, 450, 6]);
    expect(size('orvane-icon.png')).toEqual([512, 512, 6]);
    expect(size('orvane-icon-light.png')).toEqual([512, 512, 6]);
  });
});
