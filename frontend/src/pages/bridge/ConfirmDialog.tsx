import { useEffect, useRef } from 'preact/hooks';
import type { ConfirmRequest } from '../../desktop/types';

/** The page draws the provider's waiting confirmation; Escape and a click on the backdrop decline it. */
export function ConfirmDialog(props: { request: ConfirmRequest; onAnswer: (answer: boolean) => void }) {
  const { request, onAnswer } = props;
  const cancelRef = useRef<HTMLButtonElement>(null);

  useEffect(() => {
    cancelRef.current?.focus();
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') onAnswer(false);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [onAnswer]);

  return (
    <div
      class="ov-modal-backdrop"
      onClick={(event) => {
        if (event.target === event.currentTarget) onAnswer(false);
      }}
    >
      <div class="ov-modal" role="alertdialog" aria-modal="true" aria-labelledby="ov-confirm-title">
        <div id="ov-confirm-title" style={{ fontWeight: 600, fontSize: '15px' }}>
          {request.title}
        </div>
        <div style={{ color: 'var(--ov-text-secondary)' }}>{request.message}</div>
        <div style={{ display: 'flex', justifyContent: 'flex-end', gap: '8px' }}>
          <button ref={cancelRef} type="button" class="ov-btn" onClick={() => onAnswer(false)}>
            Cancel
          </button>
          <button
            type="button"
            class={request.destructive ? 'ov-btn ov-btn-danger' : 'ov-btn ov-btn-primary'}
            onClick={() => onAnswer(true)}
          >
            {request.confirmLabel}
          </button>
        </div>
      </div>
    </div>
  );
}
