// Build-time settings (see vite.config.ts). Outside a Vite build (scripts run
// directly in node) they read as empty: the page's own origin, no captcha.
declare const __QLET_SERVICE_BASE_URL__: string | undefined;
declare const __QLET_CAPTCHA_SCRIPT_URL__: string | undefined;
declare const __QLET_BUILT_AT__: string | undefined;

export const SERVICE_BASE_URL: string =
  typeof __QLET_SERVICE_BASE_URL__ === "string" ? __QLET_SERVICE_BASE_URL__ : "";
export const CAPTCHA_SCRIPT_URL: string =
  typeof __QLET_CAPTCHA_SCRIPT_URL__ === "string" ? __QLET_CAPTCHA_SCRIPT_URL__ : "";
export const BUILT_AT: string = typeof __QLET_BUILT_AT__ === "string" ? __QLET_BUILT_AT__ : "";
