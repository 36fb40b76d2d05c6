import type { Fragment } from "../../data/records";
import { store } from "../../data/store";
import { fragmentLine } from "../search/search-model";

/** The fragments an entry cites, each opening its detail sheet. */
export function SourceList({ ids, onOpen }: { ids: readonly string[]; onOpen: (fragment: Fragment) => void }) {
  const found = ids.map((id) => store.fragmentById(id)).filter((f): f is Fragment => !!f);
  if (found.length === 0) return <p className="mt-2 text-[12.5px] text-ink-3">这些碎片还没同步到本机。</p>;
  return (
    <ul aria-label="来源碎片" className="mt-2 flex flex-col border-l-2 border-line pl-3">
      {found.map((f) => (
        <li key={f.id}>
          <button type="button" data-frag-id={f.id} onClick={() => onOpen(f)} className="w-full truncate py-1 text-left text-[13px] text-ink-2 hover:text-seal-ink">
            {fragmentLine(f)}
          </button>
        </li>
      ))}
    </ul>
  );
}
