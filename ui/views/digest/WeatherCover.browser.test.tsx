import "../../styles/app.css";
import { cleanup, render } from "@testing-library/react";
import { cdp } from "vitest/browser";
import { afterEach, describe, expect, it } from "vitest";
import { PRESETS, blendWeather } from "./weather";
import { WeatherCover } from "./WeatherCover";

const layer = (name: string) => document.querySelector<HTMLElement>(`[data-layer=${name}]`)!;
const style = (el: Element) => getComputedStyle(el);
const animated = () =>
  [...document.querySelectorAll("[data-testid=weather-cover] *")].filter((el) => style(el).animationName !== "none");

async function reducedMotion(on: boolean) {
  await cdp().send("Emulation.setEmulatedMedia", { features: [{ name: "prefers-reduced-motion", value: on ? "reduce" : "no-preference" }] });
}

afterEach(async () => {
  cleanup();
  await reducedMotion(false);
});

const at = (name: string) => PRESETS.find((p) => p.name === name)!;

describe("weather cover in Chromium", () => {
  it("stacks base, spots, rain, mist, horizon, shade and content in a clipped 20 px box", () => {
    render(
      <WeatherCover v={0.5} a={0.5} height={240}>
        <span>内容</span>
      </WeatherCover>,
    );
    const cover = document.querySelector<HTMLElement>("[data-testid=weather-cover]")!;
    expect(cover.getBoundingClientRect().height).toBe(240);
    expect(style(cover).borderRadius).toBe("20px");
    expect(style(cover).overflow).toBe("hidden");
    const order = [...cover.children].map((el) => el.getAttribute("data-layer") ?? "content");
    expect(order).toEqual(["base", "spots", "rain", "mist", "horizon", "shade", "content"]);
    // The base reaches 12 % beyond every edge.
    const base = layer("base").getBoundingClientRect();
    const box = cover.getBoundingClientRect();
    expect(box.top - base.top).toBeCloseTo(240 * 0.12, 0);
    expect(base.right - box.right).toBeCloseTo(box.width * 0.12, 0);
    const content = cover.lastElementChild as HTMLElement;
    expect(style(content).paddingTop).toBe("26px");
    expect(style(content).paddingLeft).toBe("28px");
    expect(content.getBoundingClientRect().bottom).toBe(box.bottom);
  });

  it.each([
    ["fog", 0.5, 0.5, "rgb(44, 44, 44)", "mist"],
    ["tense", at("tense").v, at("tense").a, "rgb(255, 255, 255)", "rain"],
    ["spark", at("spark").v, at("spark").a, "rgb(44, 44, 44)", "spots"],
    ["dusk", at("dusk").v, at("dusk").a, "rgb(255, 255, 255)", "horizon"],
  ])("draws %s with its text colour and its own effect layer strongest", (_name, v, a, text, strongest) => {
    render(<WeatherCover v={v} a={a} />);
    const w = blendWeather(v, a);
    expect(style(document.querySelector(".wx-content")!).color).toBe(text);
    const opacities = Object.fromEntries(["spots", "rain", "mist", "horizon"].map((n) => [n, Number(style(layer(n)).opacity)]));
    expect(opacities[strongest]).toBeCloseTo(w[strongest as "spots"], 5);
    for (const [n, o] of Object.entries(opacities)) if (n !== strongest) expect(o).toBeLessThan(opacities[strongest]);
    const base = style(layer("base"));
    const [brightness, saturation] = [...base.filter.matchAll(/(brightness|saturate)\(([\d.]+)\)/g)].map((m) => Number(m[2]));
    expect(brightness).toBeCloseTo(w.brightness, 5);
    expect(saturation).toBeCloseTo(w.saturation, 5);
    expect(parseFloat(base.animationDuration)).toBeCloseTo(w.drift, 3);
  });

  it("moves every layer, and nothing once the system asks for reduced motion", async () => {
    render(<WeatherCover v={0.8} a={0.8} />);
    const names = new Set(animated().map((el) => style(el).animationName));
    expect(names).toEqual(new Set(["wx-drift", "wx-spot-a", "wx-spot-b", "wx-rain", "wx-mist"]));
    await reducedMotion(true);
    expect(animated()).toEqual([]);
  });
});
