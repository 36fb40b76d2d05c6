import type { Topic } from "../../data/records";
import { shownName } from "../topics/topic-model";

/** The dashed "待归" box of topics without a place; choosing one reports nothing. */
export function PendingTopics(props: {
  topics: readonly Topic[];
  selected: (id: string) => boolean;
  onChoose: (topic: Topic) => void;
  boxClass: string;
  captionClass: string;
  chipClass: (selected: boolean) => string;
}) {
  if (!props.topics.length) return null;
  return (
    <div className={props.boxClass} data-testid="pending-topics">
      <div className={props.captionClass}>待归 · 还没安家的主题</div>
      <div className="mt-2 flex flex-wrap gap-1.5">
        {props.topics.map((t) => (
          <button key={t.id} type="button" aria-pressed={props.selected(t.id)} onClick={() => props.onChoose(t)} className={props.chipClass(props.selected(t.id))}>
            {shownName(t)} <span className="font-mono text-[11px]">{t.memberCount}</span>
          </button>
        ))}
      </div>
    </div>
  );
}
