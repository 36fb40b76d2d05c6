import { useRef, useState, type FormEvent } from "react";
import type { Fragment } from "../../data/records";
import { dispatchPageEvent } from "../../data/page-events";
import { PageEvent } from "../../data/protocol";
import { CompactCard } from "../CompactCard";
import { BlurInHeading } from "./BlurInHeading";
import { resultHeader, timedSearch } from "./search-model";
import { useTypewriter } from "./typewriter";
import "./search.css";

interface Results {
  query: string;
  hits: Fragment[];
  ms: number;
}

function SearchBox({ onSubmit }: { onSubmit: (query: string) => void }) {
  const [text, setText] = useState("");
  const input = useRef<HTMLInputElement>(null);
  const placeholder = useTypewriter();
  const submit = (e: FormEvent) => {
    e.preventDefault();
    if (text.trim()) onSubmit(text.trim());
  };
  return (
    <form
      role="search"
      onSubmit={submit}
      onClick={() => input.current?.focus()}
      className="liquid-glass mt-8 flex cursor-text items-center gap-3 px-5 py-3"
    >
      <div className="relative min-w-0 flex-1">
        <input
          ref={input}
          aria-label="搜索"
          value={text}
          onChange={(e) => setText(e.target.value)}
          className="w-full bg-transparent text-[16px] text-ink outline-none"
        />
        {!text && (
          <span aria-hidden="true" data-testid="typewriter" className="pointer-events-none absolute inset-y-0 left-0 flex items-center text-[16px] text-ink-3">
            {placeholder}
            <span className="type-caret text-ink" />
          </span>
        )}
      </div>
      <button type="submit" className="rounded-full bg-seal px-5 py-1.5 text-[14px] text-cream hover:brightness-110">
        搜索
      </button>
    </form>
  );
}

/** Offers to keep the query itself when the collection does not hold it. */
function KeepQuery({ query }: { query: string }) {
  const [kept, setKept] = useState<string | null>(null);
  const keep = () => {
    // The main window queues a capture made in the page through the outbox.
    dispatchPageEvent(PageEvent.capture, query);
    setKept(query);
  };
  return (
    <div className="mt-6 rounded-xl border border-dashed border-line-strong px-5 py-4 text-[13.5px] text-ink-2">
      <p>没找到？这句话值得留下来。</p>
      {kept === query ? (
        <p className="mt-2 text-ok">已存为新碎片：「{query}」</p>
      ) : (
        <button type="button" onClick={keep} className="mt-2 rounded-full border border-line-strong px-4 py-1 text-[13px] hover:border-seal hover:text-seal-ink">
          存为新碎片
        </button>
      )}
    </div>
  );
}

/** The wide layout's search: the local filter over the whole collection, taken at submit. */
export function SearchScreen({ onOpen }: { onOpen: (fragment: Fragment) => void }) {
  const [results, setResults] = useState<Results | null>(null);
  const submit = (query: string) => setResults({ query, ...timedSearch(query) });
  return (
    <section aria-label="检索" className="mx-auto max-w-[680px] px-2 pt-10 pb-16">
      <BlurInHeading text="只记得个大概，也能找回来。" className="font-display text-[30px] font-semibold text-ink" />
      <p className="mt-3 text-[13px] text-ink-3">关键词检索 · 断网也可用 · 覆盖原文、标签、摘要、语境描述与来源</p>
      <SearchBox onSubmit={submit} />
      {results && (
        <div className="mt-10">
          <p className="font-mono text-[12px] text-ink-3" data-testid="search-header">
            {resultHeader(results.query, results.hits.length, results.ms)}
          </p>
          <div className="mt-4 flex flex-col gap-3">
            {results.hits.map((f) => (
              <CompactCard key={f.id} fragment={f} onOpen={onOpen} />
            ))}
          </div>
          <KeepQuery query={results.query} />
        </div>
      )}
    </section>
  );
}
