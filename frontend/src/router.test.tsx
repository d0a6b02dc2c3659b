// @vitest-environment jsdom
import { act, cleanup, render } from '@testing-library/preact';
import { useEffect } from 'preact/hooks';
import { afterEach, describe, expect, test, vi } from 'vitest';

const lifecycle: string[] = [];

function probe(name: string) {
  return function Page() {
    useEffect(() => {
      lifecycle.push(`${name} up`);
      return () => lifecycle.push(`${name} down`);
    }, []);
    return <div data-page={name} />;
  };
}

vi.mock('./pages/splash/SplashPage', () => ({ SplashPage: probe('splash') }));
vi.mock('./pages/spotlight/QuickAskPage', () => ({ QuickAskPage: probe('spotlight') }));
vi.mock('./pages/bridge/BridgePage', () => ({ BridgePage: probe('bridge') }));
vi.mock('./desktop/DesktopProvider', () => {
  const Provider = probe('provider');
  return {
    DesktopProvider: (props: { children?: unknown }) => (
      <section data-provider="">
        <Provider />
        {props.children as never}
      </section>
    ),
  };
});

const { Router, routeFor } = await import('./router');

afterEach(() => {
  cleanup();
  lifecycle.length = 0;
  window.location.hash = '';
});

describe('routeFor', () => {
  test.each([
    ['', 'splash'],
    ['#', 'splash'],
    ['#/', 'splash'],
    ['#/spotlight', 'spotlight'],
    ['#/spotlight?goal=x', 'spotlight'],
    ['#/spotlightish', 'spotlight'],
    ['#/bridge', 'bridge'],
    ['#/bridge/tunnels', 'bridge'],
    ['#/Bridge', 'splash'],
    ['#/SPOTLIGHT', 'splash'],
    ['#bridge', 'splash'],
    ['#/settings', 'splash'],
    [' #/bridge', 'splash'],
  ])('%j shows %s', (hash, route) => {
    expect(routeFor(hash)).toBe(route);
  });
});

describe('Router', () => {
  async function setHash(hash: string) {
    await act(async () => {
      window.location.hash = hash;
      window.dispatchEvent(new HashChangeEvent('hashchange'));
    });
  }

  test('shows the page of the current fragment', () => {
    window.location.hash = '#/spotlight';
    const { container } = render(<Router />);
    expect(container.querySelector('[data-page]')?.getAttribute('data-page')).toBe('spotlight');
    expect(container.querySelector('[data-provider]')).toBeNull();
  });

  test('the bridge page sits in a filling, scrolling container inside the provider', () => {
    window.location.hash = '#/bridge';
    const { container } = render(<Router />);
    const page = container.querySelector('[data-page="bridge"]') as HTMLElement;
    const box = page.parentElement as HTMLElement;
    expect(box.closest('[data-provider]')).not.toBeNull();
    expect(box.style.width).toBe('100%');
    expect(box.style.height).toBe('100%');
    expect(box.style.overflow).toBe('auto');
    expect(box.style.background).toMatch(/#09090B|rgb\(9, 9, 11\)/i);
  });

  test('changing the fragment takes the old screen down and starts the new one', async () => {
    const { container } = render(<Router />);
    expect(lifecycle).toEqual(['splash up']);
    await setHash('#/bridge');
    expect(lifecycle).toEqual(['splash up', 'splash down', 'provider up', 'bridge up']);
    expect(container.querySelector('[data-page="splash"]')).toBeNull();
    await setHash('#/bridge?again');
    expect(lifecycle).toHaveLength(4);
    await setHash('#/spotlight');
    expect(lifecycle.slice(4).sort()).toEqual(['bridge down', 'provider down', 'spotlight up'].sort());
    await setHash('#/Spotlight');
    expect(lifecycle.slice(-2)).toEqual(['spotlight down', 'splash up']);
  });

  test('stops following the fragment once unmounted', async () => {
    const { unmount } = render(<Router />);
    unmount();
    lifecycle.length = 0;
    await setHash('#/bridge');
    expect(lifecycle).toEqual([]);
  });
});
