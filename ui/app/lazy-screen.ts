// The main window's screens other than the stream come in chunks of their own, so the script
// compiled before the first paint is only what that paint needs. They are all fetched once the
// main window has been drawn (preload), so a screen opened later draws at once, as if it had
// been there all along; one opened before that waits for its chunk under a Suspense boundary.
import { createElement, use, type ComponentType, type ReactElement } from "react";

export interface LazyScreen<P> {
  (props: P): ReactElement;
  preload(): Promise<unknown>;
}

export function lazyScreen<P extends object>(load: () => Promise<ComponentType<P>>): LazyScreen<P> {
  let loaded: ComponentType<P> | undefined;
  let loading: Promise<unknown> | undefined;
  const preload = () =>
    (loading ??= load().then((component) => {
      loaded = component;
    }));
  const Screen = (props: P) => {
    if (!loaded) use(preload());
    return createElement(loaded!, props);
  };
  Screen.preload = preload;
  return Screen;
}
