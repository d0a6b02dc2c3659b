// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { NO_RUNTIME_MESSAGE } from '../../native/runtime';
import { FakeRuntime } from '../testing/fakeRuntime';
import { applyChip } from './chips';
import { QuickAskPage } from './QuickAskPage';

let runtime: FakeRuntime;

function input(): HTMLInputElement {
  return screen.getByPlaceholderText('Ask Orvane or @mention a specialist\u2026') as HTMLInputElement;
}

function type(text: string) {
  fireEvent.input(input(), { target: { value: text } });
}

async function settle() {
  await act(async () => {
    await new Promise((r) => setTimeout(r, 0));
  });
}

function deferred() {
  let resolve!: (v: unknown) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

beforeEach(() => {
  runtime = new FakeRuntime().on('hide_spotlight_window', () => null).install();
});

afterEach(() => {
  cleanup();
  FakeRuntime.uninstall();
});

describe('persona chips', () => {
  it.each([
    ['empty text', '', '@tobren', '@tobren '],
    ['already there', '@tobren ', '@tobren', '@tobren '],
    ['stacks in front', '@tobren ', '@ilvena', '@ilvena @tobren '],
    ['exactly the handle', '@peyla', '@peyla', '@peyla'],
    ['handle glued to text', '@peylax', '@peyla', '@peyla @peylax'],
    ['leading blanks kept behind', '  @rovik hi', '@rovik', '  @rovik hi'],
    ['leading blanks before other text', '  hi', '@orvane', '@orvane   hi'],
  ])('%s', (_name, text, handle, expected) => {
    expect(applyChip(text, handle)).toBe(expected);
  });

  it('shows the five handles and puts the caret back in the input', () => {
    render(<QuickAskPage />);
    const chips = ['@orvane', '@tobren', '@ilvena', '@peyla', '@rovik'].map((h) => screen.getByText(h));
    (chips[0] as HTMLElement).focus();
    fireEvent.click(chips[1]);
    fireEvent.click(chips[2]);
    expect(input().value).toBe('@ilvena @tobren ');
    expect(document.activeElement).toBe(input());
  });
});

describe('sending a goal', () => {
  it('sends nothing for a blank text', async () => {
    render(<QuickAskPage />);
    type('   ');
    expect((screen.getByText('Ask') as HTMLButtonElement).disabled).toBe(true);
    fireEvent.submit(input().form!);
    await settle();
    expect(runtime.invoked('dispatch_spotlight_goal')).toBe(0);
  });

  it('sends the trimmed goal once, keeps the text until it succeeds, then empties and hides', async () => {
    const dispatch = deferred();
    runtime.on('dispatch_spotlight_goal', () => dispatch.promise);
    render(<QuickAskPage />);
    type('  plan the launch  ');
    fireEvent.submit(input().form!);
    fireEvent.submit(input().form!);
    await settle();
    expect(runtime.calls.filter((c) => c.cmd === 'dispatch_spotlight_goal')).toEqual([
      { cmd: 'dispatch_spotlight_goal', args: { goal: 'plan the launch' } },
    ]);
    expect(screen.getByText('Opening\u2026')).toBeTruthy();
    expect(input().disabled).toBe(true);
    expect(input().value).toBe('  plan the launch  ');

    dispatch.resolve(null);
    await settle();
    expect(input().value).toBe('');
    expect(runtime.invoked('hide_spotlight_window')).toBe(1);
    expect(screen.getByText('Ask')).toBeTruthy();
  });

  it('shows the fixed text for a command failure and keeps it while typing', async () => {
    runtime.on('dispatch_spotlight_goal', () => Promise.reject('Invalid console URL'));
    render(<QuickAskPage />);
    type('hello');
    fireEvent.submit(input().form!);
    await settle();
    expect(screen.getByText('Could not launch Orvane')).toBeTruthy();
    expect(input().value).toBe('hello');
    type('hello again');
    expect(screen.getByText('Could not launch Orvane')).toBeTruthy();
    expect(runtime.invoked('hide_spotlight_window')).toBe(0);
  });

  it('shows the error object message outside the program', async () => {
    FakeRuntime.uninstall();
    render(<QuickAskPage />);
    type('hello');
    fireEvent.submit(input().form!);
    await settle();
    expect(screen.getByText(NO_RUNTIME_MESSAGE)).toBeTruthy();
    expect(screen.queryByText('Enter to run \u00b7 Esc to dismiss')).toBeNull();
  });
});

describe('window keys and focus', () => {
  it('hides on Escape, even while a dispatch runs, which still completes', async () => {
    const dispatch = deferred();
    runtime.on('dispatch_spotlight_goal', () => dispatch.promise);
    render(<QuickAskPage />);
    type('goal');
    fireEvent.submit(input().form!);
    const escape = new KeyboardEvent('keydown', { key: 'Escape', cancelable: true });
    window.dispatchEvent(escape);
    expect(escape.defaultPrevented).toBe(true);
    await settle();
    expect(runtime.invoked('hide_spotlight_window')).toBe(1);
    dispatch.resolve(null);
    await settle();
    expect(input().value).toBe('');
  });

  it('ignores a refused hide and focuses the input whenever the window gains focus', async () => {
    runtime.on('hide_spotlight_window', () => Promise.reject('nope'));
    render(<QuickAskPage />);
    expect(document.activeElement).toBe(input());
    input().blur();
    window.dispatchEvent(new FocusEvent('focus'));
    expect(document.activeElement).toBe(input());
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));
    await settle();
    expect(screen.getByText('Enter to run \u00b7 Esc to dismiss')).toBeTruthy();
  });
});
