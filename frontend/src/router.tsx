import { useEffect, useState } from 'preact/hooks';
import { DesktopProvider } from './desktop/DesktopProvider';
import { BridgePage } from './pages/bridge/BridgePage';
import { SplashPage } from './pages/splash/SplashPage';
import { QuickAskPage } from './pages/spotlight/QuickAskPage';

export type Route = 'splash' | 'spotlight' | 'bridge';

/** Case-sensitive prefix test; anything after the prefix is ignored. */
export function routeFor(hash: string): Route {
  if (hash.startsWith('#/spotlight')) return 'spotlight';
  if (hash.startsWith('#/bridge')) return 'bridge';
  return 'splash';
}

function currentHash(): string {
  return typeof window === 'undefined' ? '' : window.location.hash;
}

const bridgeContainerStyle = {
  width: '100%',
  height: '100%',
  overflow: 'auto',
  background: '#09090B',
};

export function Router() {
  const [hash, setHash] = useState(currentHash);

  useEffect(() => {
    const follow = () => setHash(currentHash());
    window.addEventListener('hashchange', follow);
    follow();
    return () => window.removeEventListener('hashchange', follow);
  }, []);

  // Keys per route make a route change take the old screen down and start the new one afresh.
  switch (routeFor(hash)) {
    case 'spotlight':
      return <QuickAskPage key="spotlight" />;
    case 'bridge':
      return (
        <DesktopProvider key="bridge">
          <div class="ov-bridge-container" style={bridgeContainerStyle}>
            <BridgePage />
          </div>
        </DesktopProvider>
      );
    default:
      return <SplashPage key="splash" />;
  }
}
