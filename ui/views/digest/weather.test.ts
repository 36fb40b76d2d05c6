import { describe, expect, it } from "vitest";
import { PRESETS, blendWeather, plainNumber, presetWeights, weatherCssVars, type Weather } from "./weather";

const weightsByName = (v: number, a: number, confidence?: number) =>
  Object.fromEntries(presetWeights(v, a, confidence).map((w, i) => [PRESETS[i].name, w]));

describe("blendWeather", () => {
  it("gives the fog-dominated middle for (0.5, 0.5)", () => {
    const w = weightsByName(0.5, 0.5);
    expect(w.clear).toBeCloseTo(0.05, 3);
    expect(w.spark).toBeCloseTo(0.037, 3);
    expect(w.tense).toBeCloseTo(0.051, 3);
    expect(w.dusk).toBeCloseTo(0.051, 3);
    expect(w.fog).toBeCloseTo(0.811, 3);
    const weather = blendWeather(0.5, 0.5);
    expect(weather.brightness).toBeCloseTo(0.988, 3);
    // "About": each channel lies within a unit above the whole number.
    expect(weather.colors[0].map(Math.trunc)).toEqual([221, 219, 212]);
    expect(weather.darkText).toBe(true);
  });

  it.each([
    ["clear", 0.678],
    ["spark", undefined],
    ["tense", undefined],
    ["dusk", undefined],
  ])("weighs %s only about 0.68 to 0.72 at its own position", (name, exact) => {
    const preset = PRESETS.find((p) => p.name === name)!;
    const own = weightsByName(preset.v, preset.a)[name];
    expect(own).toBeGreaterThan(0.67);
    expect(own).toBeLessThan(0.73);
    if (exact !== undefined) expect(own).toBeCloseTo(exact, 3);
  });

  it("draws an unsure reading as the middle: below 0.4 the coordinate does not count, from 0.4 it does", () => {
    const middle = blendWeather(0.5, 0.5);
    expect(blendWeather(0.9, 0.1, 0.39)).toEqual(middle);
    expect(blendWeather(0.1, 0.9, 0)).toEqual(middle);
    const own = blendWeather(0.26, 0.76, 0.4);
    expect(own).not.toEqual(middle);
    expect(own.rain).toBeGreaterThan(0.3);
    expect(own.darkText).toBe(false);
  });

  it("keeps the weights a distribution wherever the coordinate lies", () => {
    for (const [v, a] of [[0, 0], [1, 1], [0.3, 0.9], [0.78, 0.28]]) {
      const sum = presetWeights(v, a).reduce((s, w) => s + w, 0);
      expect(sum).toBeCloseTo(1, 12);
    }
  });
});

describe("weatherCssVars", () => {
  it("names the ten variables, cuts colour channels to integers and writes drift in seconds", () => {
    const vars = weatherCssVars(blendWeather(0.5, 0.5));
    expect(Object.keys(vars)).toEqual(["--s1", "--s2", "--s3", "--b", "--sat", "--drift", "--spots", "--rain", "--mist", "--horizon"]);
    for (const key of ["--s1", "--s2", "--s3"]) expect(vars[key]).toMatch(/^rgb\(\d+,\d+,\d+\)$/);
    expect(vars["--s1"]).toBe("rgb(221,219,212)");
    expect(vars["--drift"]).toMatch(/^\d+(\.\d+)?s$/);
  });

  it("truncates rather than rounds, and never writes exponent notation", () => {
    const w: Weather = {
      colors: [[10.99, 20.5, 30.01], [0, 255, 254.9], [1, 2, 3]],
      brightness: 1.25,
      saturation: 0.5,
      drift: 76.5,
      spots: 1e-7,
      rain: 0,
      mist: 0.85,
      horizon: 1,
      darkText: false,
    };
    expect(weatherCssVars(w)).toEqual({
      "--s1": "rgb(10,20,30)",
      "--s2": "rgb(0,255,254)",
      "--s3": "rgb(1,2,3)",
      "--b": "1.25",
      "--sat": "0.5",
      "--drift": "76.5s",
      "--spots": "0.0000001",
      "--rain": "0",
      "--mist": "0.85",
      "--horizon": "1",
    });
    expect(plainNumber(2.5e-12)).toBe("0.0000000000025");
  });
});
