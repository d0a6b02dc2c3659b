import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import type { TestProject } from 'vitest/node';
import { build } from 'vite';
import { startStaticServer, type StaticServer } from './staticServer';

declare module 'vitest' {
  export interface ProvidedContext {
    frontendUrl: string;
  }
}

let outDir: string | undefined;
let server: StaticServer | undefined;

/** Builds the front end once into a private folder (frontend/dist stays untouched) and serves it on loopback. */
export async function setup(project: TestProject): Promise<void> {
  const root = resolve(__dirname, '../..');
  outDir = mkdtempSync(join(tmpdir(), 'orvane-frontend-'));
  await build({
    root,
    configFile: join(root, 'vite.config.ts'),
    logLevel: 'warn',
    build: { outDir, emptyOutDir: true },
  });
  server = await startStaticServer(outDir);
  project.provide('frontendUrl', server.url);
}

export async function teardown(): Promise<void> {
  await server?.close();
  if (outDir) rmSync(outDir, { recursive: true, force: true });
}
