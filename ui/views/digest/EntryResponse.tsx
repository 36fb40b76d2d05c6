import type { DigestEntry } from "../../data/records";
import type { DigestAnswers } from "./answers";

/** The user's answer to an entry, or its response options as buttons. */
export function EntryResponse({ entry, answers }: { entry: DigestEntry; answers: DigestAnswers }) {
  const error = answers.errorOf(entry);
  return (
    <div className="mt-3">
      {entry.consumed ? (
        <p className="text-[13px] text-ok">已记下你的回应：「{entry.currentResponse}」</p>
      ) : (
        <div className="flex flex-wrap gap-2">
          {(entry.responseOptions ?? []).map((option) => (
            <button
              key={option}
              type="button"
              onClick={() => answers.answer(entry, option)}
              className="rounded-full border border-line-strong px-3.5 py-1 text-[13px] text-ink-2 hover:border-seal hover:text-seal-ink"
            >
              {option}
            </button>
          ))}
        </div>
      )}
      {error && (
        <p role="alert" className="mt-2 text-[12.5px] text-err">
          没能记下你的回应：{error}
        </p>
      )}
    </div>
  );
}
