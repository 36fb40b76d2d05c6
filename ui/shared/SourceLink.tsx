import type { Fragment } from "../data/records";
import { sourceLinkText } from "./source-link";

/** A cited fragment: its short name, the whole content as hover text; a click opens it. */
export function SourceLink({ fragment, label, onOpen }: { fragment: Fragment; label: string | undefined; onOpen: (f: Fragment) => void }) {
  return (
    <button
      type="button"
      title={fragment.content}
      data-source-id={fragment.id}
      onClick={() => onOpen(fragment)}
      className="ml-1 inline-block max-w-[240px] truncate align-bottom text-[12px] text-seal-ink hover:underline"
    >
      {sourceLinkText(label, fragment.content)}
    </button>
  );
}
