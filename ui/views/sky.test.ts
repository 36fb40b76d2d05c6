import { describe, expect, it } from "vitest";
import { STARS, mixHex, skyAt, skyName, starFieldOpacity, sunAt, sunElevation } from "./sky";

describe("live sky table", () => {
  it("is halfway between the 6 and 7.5 rows at 6:45, with the later row's text colour", () => {
    const sky = skyAt(6.75);
    expect(sky.top).toBe(mixHex("#2a4272", "#6f97c9", 0.5));
    expect(sky.top).toBe("#4d6d9e");
    expect(sky.onSky).toBe("#1e3a6e");
    expect(sky.night).toBeCloseTo(0.25, 10);
    expect(sunAt(6.75, sky.night)?.opacity).toBeCloseTo(0.375, 10);
  });

  it("puts the sun at the end of its arc at 19:00 and takes it away a minute later", () => {
    const sky = skyAt(19);
    expect(sky.night).toBeCloseTo(0.2, 10);
    const sun = sunAt(19, sky.night)!;
    expect(sun.x).toBeCloseTo(92, 10);
    expect(sun.y).toBeCloseTo(62, 10);
    expect(sun.opacity).toBeCloseTo(0.5, 10);
    expect(sunAt(19 + 1 / 60, skyAt(19 + 1 / 60).night)).toBeNull();
  });

  it.each([20.5, 21, 22, 23.5, 0, 2, 4.5])("is at least 0.72 night at %s h", (h) => {
    expect(skyAt(h).night).toBeGreaterThanOrEqual(0.72);
  });

  it("hides the sun when the sky is too dark even inside its arc", () => {
    expect(sunAt(6.1, 0.45)).toBeNull();
    expect(sunAt(5.9, 0)).toBeNull();
  });

  it("wraps hours outside 0–24 and rounds colours into lower-case hex", () => {
    expect(skyAt(24 + 10)).toEqual(skyAt(10));
    expect(skyAt(10).top).toBe("#4d83bd");
    expect(mixHex("#000000", "#ffffff", 0.5)).toBe("#808080");
    expect(mixHex("#0a0b0c", "#0a0b0c", 1)).toBe("#0a0b0c");
  });

  it("keeps the stars invisible until night passes 0.15", () => {
    expect(starFieldOpacity(0.15)).toBe(0);
    expect(starFieldOpacity(0)).toBe(0);
    expect(starFieldOpacity(1)).toBeCloseTo(1, 10);
    expect(STARS).toHaveLength(42);
    expect(STARS[1]).toEqual({ x: 38.7, y: 18.3, r: 0.53, opacity: 0.43 });
  });
});

describe("sun elevation and sky name", () => {
  it("stands about 78° at noon on 21 June at 35°, named 正午", () => {
    const noon = new Date(2026, 5, 21, 12, 0, 0);
    const e = sunElevation(noon);
    expect(e).toBeGreaterThan(77.5);
    expect(e).toBeLessThan(78.8);
    expect(skyName(e, 12)).toBe("正午");
  });

  it("is below −12° at 23:00, named 星夜", () => {
    const late = new Date(2026, 5, 21, 23, 0, 0);
    expect(sunElevation(late)).toBeLessThan(-12);
    expect(skyName(sunElevation(late), 23)).toBe("星夜");
  });

  it("counts 1 January as day 1 (low winter sun)", () => {
    // δ on day 1 is −23.44·cos(2π·11/365) ≈ −23.0°, so noon at 35° gives ≈ 32°.
    expect(sunElevation(new Date(2027, 0, 1, 12))).toBeCloseTo(90 - 35 - 23.02, 0);
  });

  it.each([
    [-13, 5, "星夜"],
    [-12, 5, "拂晓"],
    [-12, 18, "暮色"],
    [-4, 6, "日出"],
    [2.9, 18.5, "日落"],
    [3, 7, "清晨"],
    [14.9, 17, "黄昏"],
    [15, 11, "正午"],
    [40, 13.5, "正午"],
    [40, 10.99, "上午"],
    [40, 13.6, "午后"],
  ])("elevation %s at %s h is %s", (e, h, name) => {
    expect(skyName(e, h)).toBe(name);
  });
});
