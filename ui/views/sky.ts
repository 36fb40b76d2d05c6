// Pure rules behind the time-of-day look: the live sky table, the sun's
// elevation and the name of the moment shown in the wide header.

export interface SkyRow {
  hour: number;
  top: string;
  middle: string;
  bottom: string;
  onSky: string;
  night: number;
}

export const SKY_TABLE: readonly SkyRow[] = [
  { hour: 0, top: "#01020a", middle: "#0b1330", bottom: "#1a2340", onSky: "#e9edf7", night: 1 },
  { hour: 4.5, top: "#0a1430", middle: "#2c3160", bottom: "#6b5266", onSky: "#eef0f6", night: 1 },
  { hour: 6, top: "#2a4272", middle: "#7d7fa8", bottom: "#e0a878", onSky: "#f2f3f6", night: 0.5 },
  { hour: 7.5, top: "#6f97c9", middle: "#c3b4ad", bottom: "#ffdfae", onSky: "#1e3a6e", night: 0 },
  { hour: 10, top: "#4d83bd", middle: "#9dc0e2", bottom: "#dce9f6", onSky: "#12305e", night: 0 },
  { hour: 13, top: "#3f7ec4", middle: "#86b6e6", bottom: "#cfdff0", onSky: "#0e2a57", night: 0 },
  { hour: 17, top: "#4d83bd", middle: "#a6c4e0", bottom: "#e8dfcb", onSky: "#12305e", night: 0 },
  { hour: 19, top: "#27406e", middle: "#b8724f", bottom: "#f5a468", onSky: "#1e3a6e", night: 0.2 },
  { hour: 20.5, top: "#0d1836", middle: "#3a3462", bottom: "#8a4f5c", onSky: "#eef0f6", night: 0.72 },
  { hour: 22, top: "#01020a", middle: "#0b1330", bottom: "#1a2340", onSky: "#e9edf7", night: 1 },
  { hour: 24, top: "#01020a", middle: "#0b1330", bottom: "#1a2340", onSky: "#e9edf7", night: 1 },
];

export interface Sky {
  top: string;
  middle: string;
  bottom: string;
  onSky: string;
  night: number;
}

/** Fractional local hour of a moment, in [0, 24). */
export function fractionalHour(d: Date): number {
  const t = d.getHours() + d.getMinutes() / 60;
  return ((t % 24) + 24) % 24;
}

function channels(hex: string): number[] {
  return [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16));
}

/** Moves each channel of `from` towards `to` by c and writes "#rrggbb" in lower case. */
export function mixHex(from: string, to: string, c: number): string {
  const a = channels(from);
  const b = channels(to);
  return (
    "#" +
    a
      .map((v, i) => Math.min(255, Math.max(0, Math.round(v + (b[i] - v) * c))))
      .map((v) => v.toString(16).padStart(2, "0"))
      .join("")
  );
}

/** The sky of a fractional hour, interpolated between the neighbouring table rows. */
export function skyAt(hour: number): Sky {
  const t = ((hour % 24) + 24) % 24;
  let i = 0;
  while (i < SKY_TABLE.length - 2 && !(SKY_TABLE[i].hour <= t && t <= SKY_TABLE[i + 1].hour)) i++;
  const a = SKY_TABLE[i];
  const b = SKY_TABLE[i + 1];
  const span = b.hour - a.hour;
  const c = span === 0 ? 1 : (t - a.hour) / span;
  return {
    top: mixHex(a.top, b.top, c),
    middle: mixHex(a.middle, b.middle, c),
    bottom: mixHex(a.bottom, b.bottom, c),
    onSky: c < 0.5 ? a.onSky : b.onSky,
    night: a.night + c * (b.night - a.night),
  };
}

export function skyGradient(sky: Sky): string {
  return `linear-gradient(176deg, ${sky.top} 0%, ${sky.middle} 50%, ${sky.bottom} 100%)`;
}

export interface Sun {
  /** Per cent of the width. */
  x: number;
  /** Per cent of the height. */
  y: number;
  opacity: number;
}

/** Where the sun stands on the narrow sky, or null when it is down or the sky is too dark. */
export function sunAt(hour: number, night: number): Sun | null {
  const a = (hour - 6) / 13;
  if (a < 0 || a > 1 || night >= 0.4) return null;
  const s = Math.sin(Math.PI * a);
  return { x: 8 + 84 * a, y: 62 - 48 * s, opacity: 1 - 2.5 * night };
}

export interface Star {
  x: number;
  y: number;
  r: number;
  opacity: number;
}

/** 42 fixed stars on a 100 × 100 field. */
export const STARS: readonly Star[] = Array.from({ length: 42 }, (_, i) => ({
  x: ((37.7 * i) % 97) + 1,
  y: ((17.3 * i) % 60) + 1,
  r: (i % 3) * 0.18 + 0.35,
  opacity: 0.3 + ((13 * i) % 70) / 100,
}));

export function starFieldOpacity(night: number): number {
  return Math.max(0, (night - 0.15) / 0.85);
}

const DEG = Math.PI / 180;

/** Solar elevation in degrees from the local clock, without longitude or time-zone correction. */
export function sunElevation(date: Date, latitude = 35): number {
  const dec31 = new Date(date.getFullYear() - 1, 11, 31);
  const midnight = new Date(date.getFullYear(), date.getMonth(), date.getDate());
  // Rounding absorbs 23- and 25-hour days at daylight-saving changes.
  const n = Math.round((midnight.getTime() - dec31.getTime()) / 86400000);
  const declination = -23.44 * Math.cos((2 * Math.PI * (n + 10)) / 365);
  const hours = date.getHours() + date.getMinutes() / 60 + date.getSeconds() / 3600;
  const hourAngle = 15 * (hours - 12);
  const phi = latitude * DEG;
  const delta = declination * DEG;
  const sinE = Math.sin(phi) * Math.sin(delta) + Math.cos(phi) * Math.cos(delta) * Math.cos(hourAngle * DEG);
  return Math.asin(Math.max(-1, Math.min(1, sinE))) / DEG;
}

/** The name of the moment from the sun's elevation and the fractional local hour. */
export function skyName(elevation: number, hour: number): string {
  const morning = hour < 12;
  if (elevation < -12) return "星夜";
  if (elevation < -4) return morning ? "拂晓" : "暮色";
  if (elevation < 3) return morning ? "日出" : "日落";
  if (elevation < 15) return morning ? "清晨" : "黄昏";
  if (hour >= 11 && hour <= 13.5) return "正午";
  return morning ? "上午" : "午后";
}

export function skyNameNow(now: Date): string {
  return skyName(sunElevation(now), now.getHours() + now.getMinutes() / 60);
}
