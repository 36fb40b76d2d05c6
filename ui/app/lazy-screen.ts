// The main window's screens other than the stream come in chunks of their own, so the script
// compiled before the first paint is only what that paint needs. They are all fetched once the
// main window has been drawn (preload), so a screen opened later draws at once, as if it had
// been there all along; one opened before that waits for its chunk under a Suspense boundary.
//
// A chunk that fails to come (the page served over the network, a new build deployed meanwhile)
// makes its screen say so in its own place, rather than the error taking the whole window's tree
// down. Asking for the same module again gets the same failure, so what it offers is a reload.
import { Component, createElement, use, type ComponentType, type ReactElement, type ReactNode } from "react";
import { messageOf } from "../data/error-overlay";

export interface LazyScreen<P> {
  (props: P): ReactElement;
  preload(): Promise<unknown>;
}

export const SCREEN_LOAD_FAILED = "这一页没能载入";

class ChunkBoundary extends Component<{ children: ReactNode }, { error?: unknown }> {
  state: { error?: unknown } = {};

  static getDerivedStateFromError(error: unknown) {
    return { error };
  }

  render() {
    if (this.state.error === undefined) return this.props.children;
    return createElement(
      "div",
      { role: "alert", className: "flex flex-col items-center gap-3 py-16 text-[13px] text-ink-2" },
      createElement("span", null, `${SCREEN_LOAD_FAILED}：${messageOf(this.state.error)}`),
      createElement(
        "button",
        {
          type: "button",
          onClick: () => location.reload(),
          className: "rounded-full border border-line px-3 py-1 hover:bg-paper",
        },
        "重新载入",
      ),
    );
  }
}

export function lazyScreen<P extends object>(load: () => Promise<ComponentType<P>>): LazyScreen<P> {
  let loaded: ComponentType<P> | undefined;
  let loading: Promise<unknown> | undefined;
  const preload = () =>
    (loading ??= load().then((component) => {
      loaded = component;
    }));
  const Inner = (props: P) => {
    if (!loaded) use(preload());
    return createElement(loaded!, props);
  };
  const Screen = (props: P) => createElement(ChunkBoundary, null, createElement(Inner, props));
  Screen.preload = preload;
  return Screen;
}
