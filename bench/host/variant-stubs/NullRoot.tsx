// Stands in for a window's root: the page boots and loads its code, draws nothing.
export const AppRoot = () => null;
export const CaptureRoot = () => null;
