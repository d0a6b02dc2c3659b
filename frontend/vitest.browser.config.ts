import { defineConfig } from 'vitest/config';

// Drives the built front end in Debian's Chromium; kept apart from the unit suite of vite.config.ts.
export default defineConfig({
  test: {
    include: ['tests/browser/**/*.browser.ts'],
    environment: 'node',
    globalSetup: ['tests/browser/globalSetup.ts'],
    testTimeout: 300_000,
    hookTimeout: 300_000,
    fileParallelism: false,
  },
});
