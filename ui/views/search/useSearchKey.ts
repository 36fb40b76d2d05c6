import { useEffect } from "react";
import { isSearchKey } from "./search-model";

/** Calls `onSearch` on Ctrl+K (Cmd+K on a Mac) anywhere in the window. */
export function useSearchKey(onSearch: () => void): void {
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (!isSearchKey(e)) return;
      e.preventDefault();
      onSearch();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [onSearch]);
}
