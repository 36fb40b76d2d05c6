// The week's mood coordinate as a sky: five weather presets blended by their
// distance from (valence, arousal).

export type Rgb = readonly [number, number, number];

interface Effects {
  brightness: number;
  saturation: number;
  drift: number;
  spots: number;
  rain: number;
  mist: number;
  horizon: number;
}

export interface Weather extends Effects {
  colors: [Rgb, Rgb, Rgb];
  darkText: boolean;
}

interface Preset extends Effects {
  name: string;
  v: number;
  a: number;
  prior: number;
  colors: [Rgb, Rgb, Rgb];
}

export const PRESETS: readonly Preset[] = [
  { name: "clear", v: 0.78, a: 0.28, prior: 1, colors: [[207, 228, 233], [245, 239, 224], [242, 217, 167]], brightness: 1.06, saturation: 0.78, drift: 76, spots: 0, rain: 0, mist: 0, horizon: 0 },
  { name: "spark", v: 0.8, a: 0.8, prior: 1, colors: [[242, 178, 108], [232, 138, 160], [127, 180, 216]], brightness: 1.08, saturation: 1.12, drift: 24, spots: 0.9, rain: 0, mist: 0, horizon: 0 },
  { name: "tense", v: 0.26, a: 0.76, prior: 1, colors: [[147, 165, 186], [76, 92, 124], [46, 58, 85]], brightness: 0.86, saturation: 0.82, drift: 34, spots: 0, rain: 0.55, mist: 0, horizon: 0 },
  { name: "dusk", v: 0.26, a: 0.24, prior: 1, colors: [[51, 58, 86], [60, 48, 82], [122, 82, 56]], brightness: 0.78, saturation: 0.62, drift: 110, spots: 0, rain: 0, mist: 0, horizon: 1 },
  { name: "fog", v: 0.5, a: 0.5, prior: 2.2, colors: [[237, 234, 226], [223, 227, 230], [204, 211, 216]], brightness: 1, saturation: 0.4, drift: 140, spots: 0, rain: 0, mist: 0.85, horizon: 0 },
];

const EFFECTS: readonly (keyof Effects)[] = ["brightness", "saturation", "drift", "spots", "rain", "mist", "horizon"];

/** Each preset's share of the blend, in the presets' order; they sum to 1. */
export function presetWeights(v: number, a: number, confidence = 1): number[] {
  // An unsure reading is drawn as the neutral middle rather than guessed at.
  const [x, y] = confidence < 0.4 ? [0.5, 0.5] : [v, a];
  const raw = PRESETS.map((p) => p.prior / ((x - p.v) ** 2 + (y - p.a) ** 2 + 0.02));
  const sum = raw.reduce((s, w) => s + w, 0);
  return raw.map((w) => w / sum);
}

export function blendWeather(v: number, a: number, confidence = 1): Weather {
  const weights = presetWeights(v, a, confidence);
  const mix = (pick: (p: Preset) => number) => PRESETS.reduce((s, p, i) => s + weights[i] * pick(p), 0);
  const color = (k: number): Rgb => [mix((p) => p.colors[k][0]), mix((p) => p.colors[k][1]), mix((p) => p.colors[k][2])];
  const effects = Object.fromEntries(EFFECTS.map((e) => [e, mix((p) => p[e])])) as unknown as Effects;
  const colors: [Rgb, Rgb, Rgb] = [color(0), color(1), color(2)];
  const meanFirst = (colors[0][0] + colors[0][1] + colors[0][2]) / 3;
  return { ...effects, colors, darkText: effects.brightness * meanFirst > 175 };
}

const rgb = ([r, g, b]: Rgb) => `rgb(${Math.trunc(r)},${Math.trunc(g)},${Math.trunc(b)})`;

/** Plain decimal text: style values do not take exponent notation such as 1e-7. */
export function plainNumber(n: number): string {
  const text = String(n);
  return /e/i.test(text) ? n.toFixed(20).replace(/\.?0+$/, "") : text;
}

/** The cover's style variables for a blended weather. */
export function weatherCssVars(w: Weather): Record<string, string> {
  return {
    "--s1": rgb(w.colors[0]),
    "--s2": rgb(w.colors[1]),
    "--s3": rgb(w.colors[2]),
    "--b": plainNumber(w.brightness),
    "--sat": plainNumber(w.saturation),
    "--drift": `${plainNumber(w.drift)}s`,
    "--spots": plainNumber(w.spots),
    "--rain": plainNumber(w.rain),
    "--mist": plainNumber(w.mist),
    "--horizon": plainNumber(w.horizon),
  };
}
