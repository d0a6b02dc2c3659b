export const PKCE_VERIFIER_KEY = 'orvane_pkce_verifier';

export type DeepLinkAction = { kind: 'signIn'; code: string | null } | { kind: 'thread'; threadId: string };

/** What one received link asks for; null for a link that does not parse or asks for nothing. */
export function readDeepLink(text: unknown): DeepLinkAction | null {
  if (typeof text !== 'string') return null;
  let url: URL;
  try {
    url = new URL(text);
  } catch {
    return null;
  }
  if (url.pathname.includes('auth/callback') || url.hostname === 'auth') {
    const code = url.searchParams.get('code');
    return { kind: 'signIn', code: code === '' ? null : code };
  }
  const thread = url.searchParams.get('thread');
  if (thread !== null && thread !== '') return { kind: 'thread', threadId: thread };
  return null;
}
