interface CryptoLike {
  randomUUID?: () => string;
  getRandomValues?: <T extends ArrayBufferView>(array: T) => T;
}

function crypto(): CryptoLike | undefined {
  return (globalThis as { crypto?: CryptoLike }).crypto;
}

export function randomBytes(count: number): Uint8Array {
  const bytes = new Uint8Array(count);
  const source = crypto();
  if (!source || typeof source.getRandomValues !== 'function') {
    // An identifier from Math.random could repeat across devices and is worse than none.
    throw new Error('No cryptographic random source is available.');
  }
  source.getRandomValues(bytes);
  return bytes;
}

export function nativeUuid(): string | undefined {
  const source = crypto();
  return typeof source?.randomUUID === 'function' ? source.randomUUID() : undefined;
}

export function hex(bytes: Uint8Array): string {
  return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
}
