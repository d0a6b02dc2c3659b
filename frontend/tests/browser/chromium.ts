import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { type BrowserContext, chromium } from 'playwright-core';
import LAUNCH from './chromiumLaunch.json';

export const ARTIFACTS = resolve(__dirname, '../../../test-artifacts/frontend');

export interface Chromium {
  context: BrowserContext;
  close(): Promise<void>;
}

/**
 * Debian's Chromium with a fresh profile. The launch options are shared with the front-end benchmark; under them
 * every host but loopback fails to resolve, so nothing leaves the machine.
 */
export async function launchChromium(): Promise<Chromium> {
  const profile = mkdtempSync(join(tmpdir(), 'orvane-chromium-'));
  // Playwright takes the profile folder itself and passes it on as --user-data-dir.
  const context = await chromium.launchPersistentContext(profile, { ...LAUNCH, args: ['--headless', ...LAUNCH.args] });
  // Waits end when the page gets there; the deadline only guards against a page that never does, on any machine.
  context.setDefaultTimeout(120_000);
  mkdirSync(ARTIFACTS, { recursive: true });
  return {
    context,
    async close() {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}
