import { join } from 'node:path';
import type { Page, Route } from 'playwright-core';
import { afterAll, afterEach, beforeAll, describe, expect, inject, it } from 'vitest';
import { CONSOLE_START_URL, SERVICE_ORIGIN } from '../../src/config';
import { BROWSER_BRIDGE_START_ERROR } from '../../src/native/wrappers';
import { ARTIFACTS, type Chromium, launchChromium } from './chromium';

const base = inject('frontendUrl');
let chromium: Chromium;

beforeAll(async () => {
  chromium = await launchChromium();
});

afterAll(async () => {
  await chromium?.close();
});

const pageErrors: string[] = [];

async function newPage(): Promise<Page> {
  const page = await chromium.context.newPage();
  page.on('pageerror', (error) => pageErrors.push(error.message));
  return page;
}

afterEach(() => {
  expect(pageErrors.splice(0)).toEqual([]);
});

const cors = {
  'Access-Control-Allow-Origin': '*',
  'Access-Control-Allow-Headers': '*',
  'Access-Control-Allow-Methods': 'GET, POST, DELETE, PATCH, OPTIONS',
};

function json(route: Route, body: unknown, status = 200) {
  return route.fulfill({ status, headers: { ...cors, 'Content-Type': 'application/json' }, body: JSON.stringify(body) });
}

describe('built front end in Chromium, outside the program', () => {
  it('splash replaces itself by the console start URL after 1,340 ms', async () => {
    const page = await newPage();
    const consoleRequests: string[] = [];
    await page.route(`${new URL(CONSOLE_START_URL).origin}/**`, (route) => {
      consoleRequests.push(route.request().url());
      return route.fulfill({ status: 200, contentType: 'text/html', body: '<title>console</title>' });
    });
    // The ready state lasts only until the hand-over begins, which a busy machine can make shorter than one look
    // from here: the page itself reports what it showed the moment it became ready.
    let ready: { caption: string | null; banners: number; entries: number } | null = null;
    await page.exposeFunction('__splashReady', (seen: typeof ready) => {
      ready ??= seen;
    });
    await page.addInitScript(() => {
      new MutationObserver(() => {
        if (!document.querySelector('.ov-splash-root.is-ready')) return;
        (window as unknown as { __splashReady(seen: unknown): void }).__splashReady({
          caption: document.querySelector('.ov-splash-caption')?.textContent ?? null,
          banners: document.querySelectorAll('.ov-splash-update').length,
          entries: history.length,
        });
      }).observe(document, { subtree: true, childList: true, attributes: true, attributeFilter: ['class'] });
    });
    const started = Date.now();
    await page.goto(`${base}/index.html`);
    await page.screenshot({ path: join(ARTIFACTS, 'splash.png') });

    await page.waitForURL(CONSOLE_START_URL);
    expect(Date.now() - started).toBeGreaterThanOrEqual(1_340);
    expect(ready).not.toBeNull();
    expect(ready!.caption).toBe('Preparing workspace');
    expect(ready!.banners).toBe(0);
    expect(consoleRequests).toEqual([CONSOLE_START_URL]);
    expect(await page.evaluate(() => history.length)).toBe(ready!.entries);
    await page.close();
  });

  it('splash draws the update banner and the waiting screen (stand-in runtime, web view offline)', async () => {
    const page = await newPage();
    // A stand-in runtime, only to reach the screens that a plain browser never shows.
    await page.addInitScript(() => {
      const answers: Record<string, () => Promise<unknown>> = {
        'plugin:app|version': async () => '1.11.0',
        'plugin:updater|check': async () => ({ rid: 1, currentVersion: '1.11.0', version: '1.12.0', date: null, body: null }),
        'plugin:updater|download_and_install': () => Promise.reject('signature check failed'),
      };
      Object.assign(window, {
        __ORVANE_NATIVE__: true,
        __ORVANE__: {
          invoke: (cmd: string) => (answers[cmd] ?? (async () => null))(),
          listen: async () => () => undefined,
          emit: async () => undefined,
        },
      });
    });
    await page.clock.install();
    await page.goto(`${base}/index.html`);
    await chromium.context.setOffline(true);
    try {
      await page.clock.runFor(600);
      await page.getByText('Update v1.12.0 ready').waitFor();
      expect(await page.textContent('.ov-splash-caption')).toBe('Preparing workspace \u00b7 v1.11.0');
      await page.screenshot({ path: join(ARTIFACTS, 'splash-update.png') });

      // The banner shows the updater's own reason for the failure.
      await page.getByText('Install & Restart').click();
      await page.getByText('signature check failed').waitFor();
      await page.getByText('Retry Update').waitFor();
      await page.getByText('Continue').waitFor();
      await page.screenshot({ path: join(ARTIFACTS, 'splash-update-error.png') });

      await page.clock.runFor(6_500);
      await page.getByText('Waiting for Workspace Console').waitFor();
      expect(await page.textContent('code')).toBe(new URL(CONSOLE_START_URL).host);
      await page.screenshot({ path: join(ARTIFACTS, 'splash-offline.png') });
    } finally {
      await chromium.context.setOffline(false);
      await page.close();
    }
  });

  it('Quick Ask shows the error object message when the goal cannot be sent', async () => {
    const page = await newPage();
    await page.goto(`${base}/index.html#/spotlight`);
    const input = page.getByPlaceholder('Ask Orvane or @mention a specialist\u2026');
    await expect.poll(() => page.evaluate(() => document.activeElement?.tagName)).toBe('INPUT');
    await page.getByText('@tobren', { exact: true }).click();
    await input.pressSequentially('draft the release notes');
    await input.press('Enter');
    await page.getByText('The Orvane desktop runtime is not available in this page.').waitFor();
    expect(await input.inputValue()).toBe('@tobren draft the release notes');
    await page.screenshot({ path: join(ARTIFACTS, 'quick-ask.png') });
    await page.close();
  });

  it('Local Bridge shows Stopped and the runtime message after Mint & Connect', async () => {
    const page = await newPage();
    const tunnel = {
      id: 'tun-1',
      label: 'Linux Workstation',
      allowedTargets: ['http://localhost:3000', 'http://127.0.0.1:8080'],
      permissions: 'read_only',
    };
    let tunnels: unknown[] = [];
    const created: unknown[] = [];
    await page.route(`${SERVICE_ORIGIN}/**`, async (route) => {
      const request = route.request();
      const url = new URL(request.url());
      if (request.method() === 'OPTIONS') return route.fulfill({ status: 204, headers: cors });
      if (url.pathname !== '/api/bridge') return json(route, { error: 'not here' }, 404);
      if (request.method() === 'POST') {
        created.push(request.postDataJSON());
        tunnels = [tunnel];
        return json(route, { tunnel, connectorToken: 'ov_bridge_demo' }, 201);
      }
      return json(route, { tunnels });
    });
    await page.goto(`${base}/index.html#/bridge`);
    await page.getByText('Local Bridge: Stopped').waitFor();
    await page.getByText('No bridge tunnels configured yet. Create one above to securely reach local services.').waitFor();
    await page.getByText('Mint & Connect').click();
    await page.getByText(BROWSER_BRIDGE_START_ERROR).waitFor();
    expect(created).toEqual([
      { label: 'Linux Workstation', allowedTargets: tunnel.allowedTargets, permissions: 'read_only' },
    ]);
    await page.getByText('http://localhost:3000, http://127.0.0.1:8080 · read_only').waitFor();
    expect(await page.getByPlaceholder('ov_bridge_... token').inputValue()).toBe('ov_bridge_demo');
    await page.getByText('Local Bridge: Stopped').waitFor();
    await page.screenshot({ path: join(ARTIFACTS, 'local-bridge.png'), fullPage: true });

    await page.getByLabel('Revoke bridge Linux Workstation').click();
    await page.getByText('Revoke bridge tunnel?').waitFor();
    await page.screenshot({ path: join(ARTIFACTS, 'local-bridge-revoke.png') });
    await page.getByText('Cancel').click();
    await page.close();
  });
});
