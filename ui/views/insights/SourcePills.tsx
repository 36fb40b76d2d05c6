import type { Fragment } from "../../data/records";
import { store } from "../../data/store";
import { sourcePillText } from "./insights-model";

interface SourcePillsProps {
  ids: readonly string[];
  max: number;
  alwaysEllipsis?: boolean;
  onOpen: (fragment: Fragment) => void;
}

/** One pill per cited fragment this machine holds; the others are skipped. */
export function SourcePills({ ids, max, alwaysEllipsis, onOpen }: SourcePillsProps) {
  const found = ids.map((id) => store.fragmentById(id)).filter((f): f is Fragment => !!f);
  if (found.length === 0) return null;
  return (
    <div className="mt-2.5 flex flex-wrap gap-1.5">
      {found.map((f) => (
        <button
          key={f.id}
          type="button"
          title={f.content}
          data-frag-id={f.id}
          onClick={() => onOpen(f)}
          className="max-w-[280px] truncate rounded-full border border-line bg-paper px-2.5 py-0.5 text-[12px] text-ink-2 hover:border-seal hover:text-seal-ink"
        >
          {sourcePillText(f.content, max, alwaysEllipsis)}
        </button>
      ))}
    </div>
  );
}
