import { useEffect, useState } from "react";
import { fetchTopicBrief } from "../../data/service";
import type { PastBrief } from "./topic-model";

export const BRIEF_RETRY_MS = 10_000;

/**
 * The brief of a past week, asked for whenever the topic or the week changes
 * and again every 10 s while the service says it is pending. Errors are
 * ignored: the screen keeps saying the brief is on its way.
 */
export function usePastBrief(topicId: string | null, week: string, currentWeek: string): [PastBrief | null, () => void] {
  const [held, setHeld] = useState<{ topicId: string; past: PastBrief } | null>(null);
  useEffect(() => {
    if (!topicId || week === currentWeek) return;
    let live = true;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const ask = () => {
      fetchTopicBrief(topicId, week).then(
        (answer) => {
          if (!live) return;
          const pending = answer?.pending === true;
          setHeld({ topicId, past: { week, brief: answer?.brief ?? null, pending } });
          if (pending) timer = setTimeout(ask, BRIEF_RETRY_MS);
        },
        () => {},
      );
    };
    ask();
    return () => {
      live = false;
      clearTimeout(timer);
    };
  }, [topicId, week, currentWeek]);
  // An answer about another topic is no answer for this one.
  return [held && held.topicId === topicId ? held.past : null, () => setHeld(null)];
}
