// Build-time settings (see vite.config.ts).
declare const __QLET_SERVICE_BASE_URL__: string;
declare const __QLET_CAPTCHA_SCRIPT_URL__: string;
declare const __QLET_BUILT_AT__: string;

export const SERVICE_BASE_URL: string = __QLET_SERVICE_BASE_URL__;
export const CAPTCHA_SCRIPT_URL: string = __QLET_CAPTCHA_SCRIPT_URL__;
export const BUILT_AT: string = __QLET_BUILT_AT__;
