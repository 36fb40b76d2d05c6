import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import type { Fragment } from "../../data/records";
import type { Correction } from "../../data/service";
import { store } from "../../data/store";
import {
  addedTag,
  categoryChipOf,
  chosenCategory,
  composing,
  editedSummary,
  knownEntities,
  processingLine,
  topicNames,
  typedCategory,
} from "./detail-model";

export const CORRECTION_NOTICE_MS = 2600;
export const CORRECTION_NOTICE = "已记下你的纠正，同类内容以后会判得更准。";

type Send = (correction: Correction) => void;

/** Enter and Escape for a text input, both ignored while an input method composes. */
function keys(onEnter: () => void, onEscape?: () => void) {
  return (e: KeyboardEvent) => {
    if (composing(e)) return;
    if (e.key === "Enter") {
      e.preventDefault();
      onEnter();
    } else if (e.key === "Escape" && onEscape) {
      // The sheet's own Escape (close) must not fire as well.
      e.preventDefault();
      e.stopPropagation();
      onEscape();
    }
  };
}

function CategoryEditor({ fragment, send, onClose }: { fragment: Fragment; send: Send; onClose: () => void }) {
  const [custom, setCustom] = useState("");
  const choose = (name: string) => {
    onClose();
    const c = chosenCategory(fragment, name);
    if (c) send(c);
  };
  return (
    <div className="flex flex-wrap items-center gap-1.5" data-testid="category-editor">
      {topicNames(store.topics).map((name) => (
        <button key={name} type="button" onClick={() => choose(name)} className="rounded-full border border-line px-2.5 py-0.5 text-[12px] text-ink-2 hover:border-seal hover:text-seal-ink">
          {name}
        </button>
      ))}
      <input
        autoFocus
        value={custom}
        placeholder="自定义…"
        onChange={(e) => setCustom(e.target.value)}
        onKeyDown={keys(
          () => {
            const c = typedCategory(fragment, custom);
            if (!c) return;
            onClose();
            setCustom("");
            send(c);
          },
          onClose,
        )}
        className="w-24 rounded-full border border-line bg-transparent px-2.5 py-0.5 text-[12px] outline-none focus:border-seal"
      />
    </div>
  );
}

function TagInput({ send, onClose }: { send: Send; onClose: () => void }) {
  const [text, setText] = useState("");
  return (
    <input
      autoFocus
      value={text}
      placeholder="新标签"
      onChange={(e) => setText(e.target.value)}
      onBlur={onClose}
      onKeyDown={keys(() => {
        const c = addedTag(text);
        if (!c) return;
        send(c);
        onClose();
      }, onClose)}
      className="w-20 rounded-full border border-line bg-transparent px-2 py-0.5 text-[12px] outline-none focus:border-seal"
    />
  );
}

function Summary({ fragment, send }: { fragment: Fragment; send: Send }) {
  const [editing, setEditing] = useState(false);
  const [text, setText] = useState("");
  if (editing) {
    return (
      <div className="mt-3 flex flex-col gap-1.5">
        <textarea
          autoFocus
          rows={2}
          value={text}
          onChange={(e) => setText(e.target.value)}
          onKeyDown={(e) => {
            // Escape leaves the editor without saving; Enter stays a line break.
            if (e.key === "Escape" && !composing(e)) {
              e.preventDefault();
              e.stopPropagation();
              setEditing(false);
            }
          }}
          className="w-full resize-none rounded-lg border border-line bg-transparent px-2.5 py-1.5 text-[13px] leading-relaxed outline-none focus:border-seal"
        />
        <button
          type="button"
          onClick={() => {
            setEditing(false);
            const c = editedSummary(fragment, text);
            if (c) send(c);
          }}
          className="self-start rounded-full bg-seal px-3 py-0.5 text-[12px] text-cream"
        >
          保存摘要
        </button>
      </div>
    );
  }
  if (!fragment.summary) return null;
  return (
    <button
      type="button"
      title="点此改摘要"
      onClick={() => {
        setText(fragment.summary ?? "");
        setEditing(true);
      }}
      className="mt-3 block text-left text-[13.5px] leading-relaxed text-ink-2 select-text"
      data-testid="summary"
    >
      {fragment.summary}
      <span className="ml-1.5 text-[11px] text-ink-3/70">✦ AI</span>
    </button>
  );
}

/** "它的理解": category, tags, entities and summary, each open to correction. */
export function Understanding({ fragment, send }: { fragment: Fragment; send: (c: Correction) => Promise<boolean> }) {
  const [editorOpen, setEditorOpen] = useState(false);
  const [tagOpen, setTagOpen] = useState(false);
  const [notice, setNotice] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);

  const sendAndNotify: Send = (c) => {
    void send(c).then((ok) => {
      if (!ok) return;
      setNotice(true);
      clearTimeout(timer.current);
      timer.current = setTimeout(() => setNotice(false), CORRECTION_NOTICE_MS);
    });
  };

  if (fragment.state === "processing") {
    return (
      <Block title="它的理解">
        <p className="text-[13px] text-ink-3">{processingLine(fragment)}</p>
      </Block>
    );
  }
  const chip = categoryChipOf(fragment);
  const entities = knownEntities(fragment, store.entities);
  return (
    <Block title="它的理解">
      <div className="flex flex-wrap items-center gap-1.5">
        {editorOpen ? (
          <CategoryEditor fragment={fragment} send={sendAndNotify} onClose={() => setEditorOpen(false)} />
        ) : (
          <button
            type="button"
            title={chip.title}
            onClick={() => setEditorOpen(true)}
            data-testid="category-chip"
            className={
              "rounded-full px-2.5 py-0.5 text-[12.5px] " +
              (chip.empty ? "border border-dashed border-line-strong text-ink-3" : "bg-brand-soft text-seal-ink")
            }
          >
            {chip.text}
          </button>
        )}
      </div>
      <div className="mt-2 flex flex-wrap items-center gap-1.5" data-testid="tags">
        {(fragment.tags ?? []).map((tag) => (
          <span key={tag} className="inline-flex items-center gap-1 rounded-full border border-line px-2 py-px text-[12px] text-ink-2">
            #{tag}
            <button type="button" title="删掉这个标签" onClick={() => sendAndNotify({ field: "tag-remove", oldValue: tag })} className="text-[11px] text-ink-3 hover:text-err">
              删
            </button>
          </span>
        ))}
        {tagOpen ? (
          <TagInput send={sendAndNotify} onClose={() => setTagOpen(false)} />
        ) : (
          <button type="button" onClick={() => setTagOpen(true)} className="rounded-full px-2 py-px text-[12px] text-ink-3 hover:text-seal-ink">
            补标签
          </button>
        )}
      </div>
      {entities.length > 0 && (
        <div className="mt-2 flex flex-wrap items-center gap-1.5" data-testid="entities">
          <span className="text-[11.5px] text-ink-3">实体</span>
          {entities.map((e) => (
            <span key={e.id} className="inline-flex items-center gap-1 rounded-full bg-panel-edge/60 px-2 py-px text-[12px] text-ink-2">
              {e.displayName}
              <button type="button" title="这不是一个实体" onClick={() => sendAndNotify({ field: "entity-remove", oldValue: e.displayName })} className="text-[11px] text-ink-3 hover:text-err">
                删
              </button>
            </span>
          ))}
        </div>
      )}
      {notice && (
        <p role="status" className="mt-2 text-[12px] text-ok">
          {CORRECTION_NOTICE}
        </p>
      )}
      <Summary fragment={fragment} send={sendAndNotify} />
      {fragment.contextDesc && <p className="mt-2 text-[12.5px] text-ink-3 select-text">语境：{fragment.contextDesc}</p>}
    </Block>
  );
}

export function Block({ title, children, testId }: { title: string; children: React.ReactNode; testId?: string }) {
  return (
    <section className="mt-6" data-testid={testId} aria-label={title}>
      <h3 className="mb-2 text-[11.5px] tracking-[0.18em] text-ink-3">{title}</h3>
      {children}
    </section>
  );
}
