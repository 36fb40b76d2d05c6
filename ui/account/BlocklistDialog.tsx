// "管理名单": the programs in front of which nothing is captured. Each change is
// kept with the account and in force at once.
import { useState } from "react";
import { BLOCKLIST_PRESETS } from "../data/capture-settings";
import { Dialog } from "./Dialog";
import { RowButton } from "./settings-controls";

export const MAX_PROGRAM_NAME = 64;

/** Why a name cannot be added to the list, or null when it can. */
export function programNameProblem(name: string, list: string[]): string | null {
  const trimmed = name.trim();
  if (!trimmed) return "请输入程序名";
  if (trimmed.length > MAX_PROGRAM_NAME) return `程序名最多 ${MAX_PROGRAM_NAME} 个字符`;
  if (list.some((n) => n.trim().toLowerCase() === trimmed.toLowerCase())) return "名单里已经有它了";
  return null;
}

export function BlocklistDialog({
  list,
  onChange,
  onClose,
}: {
  list: string[];
  onChange: (next: string[]) => void;
  onClose: () => void;
}) {
  const [name, setName] = useState("");
  const [problem, setProblem] = useState<string | null>(null);
  const missingPresets = BLOCKLIST_PRESETS.filter((p) => !programNameProblem(p, list));

  const add = () => {
    const why = programNameProblem(name, list);
    setProblem(why);
    if (why) return;
    onChange([...list, name.trim()]);
    setName("");
  };

  return (
    <Dialog title="应用黑名单" onDismiss={onClose}>
      <p className="mt-2 text-[12.5px] leading-relaxed text-ink-3">
        名单上的程序在前台时，快捷键不弹出速记窗，剪贴板也不读取。按窗口的程序名匹配（WM_CLASS 或进程名），不分大小写。
      </p>
      <ul aria-label="名单" className="mt-4 max-h-[240px] overflow-y-auto rounded-[12px] border border-line">
        {list.length === 0 && <li className="px-3 py-2.5 text-[12.5px] text-ink-3">名单是空的：任何程序在前台都照常捕获。</li>}
        {list.map((program) => (
          <li key={program} className="flex items-center justify-between border-t border-line px-3 py-2 first:border-t-0">
            <span className="text-[13.5px] text-ink">{program}</span>
            <button
              type="button"
              aria-label={`移除 ${program}`}
              className="text-[12px] text-ink-3 hover:text-seal"
              onClick={() => onChange(list.filter((p) => p !== program))}
            >
              移除
            </button>
          </li>
        ))}
      </ul>
      <form
        className="mt-3 flex gap-2"
        onSubmit={(e) => {
          e.preventDefault();
          add();
        }}
      >
        <input
          aria-label="程序名"
          placeholder="程序名，如 keepassxc"
          value={name}
          maxLength={MAX_PROGRAM_NAME + 1}
          onChange={(e) => {
            setName(e.target.value);
            setProblem(null);
          }}
          className="min-w-0 flex-1 rounded-full border border-line-strong bg-transparent px-3 py-1.5 text-[13px] outline-none focus:border-seal"
        />
        <RowButton type="submit">添加</RowButton>
      </form>
      {problem && (
        <p role="alert" className="mt-2 text-[12px] text-seal">
          {problem}
        </p>
      )}
      <div className="mt-5 flex justify-between">
        {missingPresets.length > 0 ? (
          <RowButton onClick={() => onChange([...list, ...missingPresets])}>恢复预置（{missingPresets.length}）</RowButton>
        ) : (
          <span />
        )}
        <RowButton onClick={onClose}>完成</RowButton>
      </div>
    </Dialog>
  );
}
