import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import type { Plugin } from 'vite';
import { defineConfig } from 'vitest/config';

const require = createRequire(import.meta.url);

// The six font files come straight from the @fontsource packages, so they are never committed twice.
const FONT_SOURCES: Record<string, [pkg: string, file: string]> = {
  'grotesk-var.woff2': ['@fontsource-variable/space-grotesk', 'space-grotesk-latin-wght-normal.woff2'],
  'inter-var.woff2': ['@fontsource-variable/inter', 'inter-latin-wght-normal.woff2'],
  'jetbrains-var.woff2': ['@fontsource-variable/jetbrains-mono', 'jetbrains-mono-latin-wght-normal.woff2'],
  'bench-text.woff2': ['@fontsource/archivo', 'archivo-latin-600-normal.woff2'],
  'bench-code.woff2': ['@fontsource/ibm-plex-mono', 'ibm-plex-mono-latin-400-normal.woff2'],
  'bench-display.woff2': ['@fontsource/bricolage-grotesque', 'bricolage-grotesque-latin-800-normal.woff2'],
};

function fontPath(name: string): string {
  const [pkg, file] = FONT_SOURCES[name];
  return join(dirname(require.resolve(`${pkg}/package.json`)), 'files', file);
}

function fonts(): Plugin {
  return {
    name: 'orvane-fonts',
    configureServer(server) {
      server.middlewares.use((req, res, next) => {
        const match = /^\/fonts\/([\w-]+\.woff2)$/.exec(req.url ?? '');
        if (!match || !(match[1] in FONT_SOURCES)) return next();
        res.setHeader('Content-Type', 'font/woff2');
        res.end(readFileSync(fontPath(match[1])));
      });
    },
    generateBundle() {
      for (const name of Object.keys(FONT_SOURCES)) {
        this.emitFile({ type: 'asset', fileName: `fonts/${name}`, source: readFileSync(fontPath(name)) });
      }
    },
  };
}

export default defineConfig({
  esbuild: { jsx: 'automatic', jsxImportSource: 'preact' },
  plugins: [fonts()],
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: false,
    rollupOptions: {
      // The stylesheet's font URLs name files that exist only in the output, written by the fonts step.
      external: [/^\/fonts\//],
      output: { inlineDynamicImports: true },
    },
  },
  test: {
    environment: 'node',
    include: ['src/**/*.test.{ts,tsx}'],
    restoreMocks: true,
    unstubGlobals: true,
    // Deadlines that only guard against a hang: a busy machine may be many times slower than a quiet one.
    testTimeout: 60_000,
    hookTimeout: 60_000,
  },
});
