import { describe, expect, it } from 'vitest';
import { readDeepLink } from './deepLinks';

describe('deep links', () => {
  it.each([
    ['callback host', 'orvane://auth/callback?code=abc', { kind: 'signIn', code: 'abc' }],
    ['callback path', 'orvane://open/auth/callback?code=xyz', { kind: 'signIn', code: 'xyz' }],
    ['callback without code', 'orvane://auth?x=1', { kind: 'signIn', code: null }],
    ['thread link', 'orvane://open?thread=t-42', { kind: 'thread', threadId: 't-42' }],
    ['callback wins over thread', 'orvane://auth?thread=t&code=c', { kind: 'signIn', code: 'c' }],
    ['nothing asked', 'orvane://open?new=1', null],
    ['does not parse', 'not a url', null],
    ['not text', 42, null],
  ])('%s', (_name, text, expected) => {
    expect(readDeepLink(text)).toEqual(expected);
  });
});
