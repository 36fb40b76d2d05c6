import type { KeyboardEvent } from "react";
import type { Fragment } from "../data/records";

/** Props that make a card open its fragment on click, Enter or Space. */
export function cardActivation(fragment: Fragment, onOpen: (fragment: Fragment) => void) {
  const open = () => onOpen(fragment);
  return {
    role: "button" as const,
    tabIndex: 0,
    "data-frag-id": fragment.id,
    onClick: open,
    onKeyDown: (e: KeyboardEvent) => {
      if ((e.key === "Enter" || e.key === " ") && !e.nativeEvent.isComposing) {
        e.preventDefault();
        open();
      }
    },
  };
}
