export interface UpdateEvent {
  event: string;
  data?: { contentLength?: number | null; chunkLength?: number } | null;
}

export interface ProgressCounters {
  downloaded: number;
  total: number;
}

/** Folds one updater report into the counters; percent is null when the report does not move the figure. */
export function progressPercent(
  event: UpdateEvent,
  counters: ProgressCounters,
): ProgressCounters & { percent: number | null } {
  switch (event.event) {
    case 'Started': {
      const length = event.data?.contentLength;
      const total = typeof length === 'number' && length > 0 ? length : 0;
      return { downloaded: counters.downloaded, total, percent: null };
    }
    case 'Progress': {
      const chunk = event.data?.chunkLength;
      const downloaded = counters.downloaded + (typeof chunk === 'number' ? chunk : 0);
      if (counters.total <= 0) return { downloaded, total: counters.total, percent: null };
      return {
        downloaded,
        total: counters.total,
        percent: Math.min(100, Math.round((downloaded * 100) / counters.total)),
      };
    }
    case 'Finished':
      return { ...counters, percent: 100 };
    default:
      return { ...counters, percent: null };
  }
}
