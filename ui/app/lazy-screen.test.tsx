import { act, cleanup, render, screen } from "@testing-library/react";
import { Suspense, type ComponentType } from "react";
import { afterEach, describe, expect, it } from "vitest";
import { lazyScreen } from "./lazy-screen";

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
});
