// Answering a digest entry: shown at once, kept by the service, undone when it refuses.
import { useCallback, useReducer, useState } from "react";
import type { DigestEntry } from "../../data/records";
import { respondToDigest } from "../../data/service";
import { scheduleSnapshotSave } from "../../data/snapshot";
import { store } from "../../data/store";

export interface DigestAnswers {
  answer: (entry: DigestEntry, option: string) => void;
  /** The failure of the last answer to this entry, if it failed. */
  errorOf: (entry: DigestEntry) => string | undefined;
}

export function useDigestAnswers(): DigestAnswers {
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  const [errors, setErrors] = useState(() => new Map<DigestEntry, string>());

  const answer = useCallback((entry: DigestEntry, option: string) => {
    const before = { consumed: entry.consumed, currentResponse: entry.currentResponse };
    entry.consumed = true;
    entry.currentResponse = option;
    setErrors((m) => (m.has(entry) ? new Map([...m].filter(([e]) => e !== entry)) : m));
    redraw();
    respondToDigest(store.digest.id, entry.id ?? "", option).then(
      // Kept on this machine too, so a reload before the next sync still shows it.
      () => scheduleSnapshotSave(),
      (error: unknown) => {
        Object.assign(entry, before);
        setErrors((m) => new Map(m).set(entry, error instanceof Error ? error.message : String(error)));
      },
    );
  }, []);

  const errorOf = useCallback((entry: DigestEntry) => errors.get(entry), [errors]);
  return { answer, errorOf };
}
