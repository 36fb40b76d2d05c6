import { act, cleanup, render, screen } from "@testing-library/react";
import { Suspense, type ComponentType } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { lazyScreen, SCREEN_LOAD_FAILED } from "./lazy-screen";

type Props = { word: string };
const Word = ({ word }: Props) => <p>{word}</p>;

afterEach(cleanup);

describe("a screen in a chunk of its own", () => {
  it("opened before its chunk has come, draws once it comes, fetched once", async () => {
    let loads = 0;
    let arrive: (component: ComponentType<Props>) => void = () => {};
    const Screen = lazyScreen<Props>(() => {
      loads++;
      return new Promise((resolve) => (arrive = resolve));
    });
    await act(async () => {
      render(
        <Suspense fallback={<i>等</i>}>
          <Screen word="晴" />
        </Suspense>,
      );
    });
    expect(screen.getByText("等")).toBeTruthy();
    void Screen.preload();
    await act(async () => arrive(Word));
    expect(await screen.findByText("晴")).toBeTruthy();
    expect(screen.queryByText("等")).toBeNull();
    expect(loads).toBe(1);
  });

  it("fetched beforehand, draws in the first commit without the fallback", async () => {
    const Screen = lazyScreen<Props>(async () => Word);
    await Screen.preload();
    render(
      <Suspense fallback={<i>等</i>}>
        <Screen word="雨" />
      </Suspense>,
    );
    expect(screen.getByText("雨")).toBeTruthy();
    expect(screen.queryByText("等")).toBeNull();
  });

  it("that fails to come says so in its place, beside the rest of the window, and offers a reload", async () => {
    // React reports the error it caught; the page's own overlay is not under test here.
    vi.spyOn(console, "error").mockImplementation(() => {});
    const reload = vi.fn();
    vi.stubGlobal("location", { ...location, reload });
    let loads = 0;
    const Screen = lazyScreen<Props>(async () => {
      loads++;
      throw new TypeError("Importing a module script failed.");
    });
    await expect(Screen.preload()).rejects.toThrow("Importing");
    await act(async () => {
      render(
        <Suspense fallback={<i>等</i>}>
          <b>旁边</b>
          <Screen word="雪" />
        </Suspense>,
      );
    });
    await screen.findByRole("alert");
    expect(screen.getByText(`${SCREEN_LOAD_FAILED}：Importing a module script failed.`)).toBeTruthy();
    expect(screen.getByText("旁边")).toBeTruthy();
    screen.getByRole("button", { name: "重新载入" }).click();
    expect(reload).toHaveBeenCalledOnce();
    expect(loads).toBe(1);
    vi.unstubAllGlobals();
    vi.mocked(console.error).mockRestore();
  });
});
