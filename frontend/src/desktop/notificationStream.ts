import { useEffect, useState } from 'preact/hooks';
import type { OrvaneApiClient } from '../services/api/client';
import { NotificationDedupe, startNotificationLoop } from '../services/notifications';

/**
 * Keeps the notification stream open while enabled; a new access token or API client restarts it. The
 * de-duplication set lives as long as the provider, across restarts.
 */
export function useNotificationStream(options: {
  enabled: boolean;
  accessToken: string | null;
  client: OrvaneApiClient;
  setUnreadCount: (update: (previous: number) => number) => void;
}): void {
  const { enabled, accessToken, client, setUnreadCount } = options;
  const [dedupe] = useState(() => new NotificationDedupe());

  useEffect(() => {
    if (!enabled) return;
    const loop = startNotificationLoop({ client, dedupe, setUnreadCount });
    return () => loop.stop();
  }, [enabled, accessToken, client, dedupe, setUnreadCount]);
}
