export interface PersonaChip {
  handle: string;
  label: string;
}

export const PERSONA_CHIPS: readonly PersonaChip[] = [
  { handle: '@orvane', label: 'Orvane' },
  { handle: '@tobren', label: 'Tobren' },
  { handle: '@ilvena', label: 'Ilvena' },
  { handle: '@peyla', label: 'Peyla' },
  { handle: '@rovik', label: 'Rovik' },
];

/** Puts the mention in front of the text unless the text already starts with it. */
export function applyChip(text: string, handle: string): string {
  const rest = text.replace(/^\s+/u, '');
  if (rest === handle || rest.startsWith(`${handle} `)) return text;
  return `${handle} ${text}`;
}
