// The style sheet names the macOS and Windows faces first. On Linux none of
// them exists, and the engine asks fontconfig for each before it reaches a
// face that does; the root attribute switches the stacks to the faces Linux
// installs (see looks.css).
export function markPlatform(root: HTMLElement = document.documentElement, userAgent: string = navigator.userAgent): void {
  if (/\bLinux\b/.test(userAgent) && !/\bAndroid\b/.test(userAgent)) root.dataset.platform = "linux";
}
