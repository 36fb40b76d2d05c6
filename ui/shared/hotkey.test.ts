import { describe, expect, it } from "vitest";
import { comboText, displayCombo, matchesCombo, readHotkey, saveHotkey, type KeyPress } from "./hotkey";

const press = (key: string, mods: Partial<Omit<KeyPress, "key">> = {}): KeyPress => ({
  key,
  ctrlKey: false,
  metaKey: false,
  altKey: false,
  shiftKey: false,
  ...mods,
});

describe("comboText", () => {
  it.each([
    ["modifiers in fixed order", press("k", { metaKey: true, ctrlKey: true }), "Ctrl+Cmd+K"],
    ["all four modifiers", press("x", { shiftKey: true, altKey: true, metaKey: true, ctrlKey: true }), "Ctrl+Cmd+Alt+Shift+X"],
    ["the default", press(" ", { metaKey: true, shiftKey: true }), "Cmd+Shift+Space"],
    ["lower case letter upper-cased", press("j", { ctrlKey: true }), "Ctrl+J"],
    ["named key as it comes", press("F6"), "F6"],
    ["escape is a key like any other", press("Escape"), "Escape"],
    ["arrow with alt", press("ArrowUp", { altKey: true }), "Alt+ArrowUp"],
    ["shifted character as produced", press("!", { shiftKey: true }), "Shift+!"],
    ["composed character upper-cased", press("ß", { altKey: true }), "Alt+SS"],
  ])("%s", (_name, event, combo) => {
    expect(comboText(event)).toBe(combo);
  });

  it.each(["Control", "Meta", "Alt", "Shift"])("a lone %s gives nothing", (key) => {
    expect(comboText(press(key, { shiftKey: key === "Shift", ctrlKey: key === "Control" }))).toBeNull();
  });

  it("takes the Super key, which WebKitGTK reports as a key of its own, as Cmd while it is held", () => {
    // Super, then Shift and Space: as the Linux web view reports them, with no meta flag.
    for (const key of ["Super", "OS"]) {
      expect(comboText(press(key))).toBeNull();
      expect(comboText(press(" ", { shiftKey: true }))).toBe("Cmd+Shift+Space");
      expect(matchesCombo(press(" ", { shiftKey: true }), "Cmd+Shift+Space")).toBe(true);
      window.dispatchEvent(new KeyboardEvent("keyup", { key }));
      expect(comboText(press(" ", { shiftKey: true }))).toBe("Shift+Space");
    }
    // Shift pressed first changes nothing.
    expect(comboText(press("Shift", { shiftKey: true }))).toBeNull();
    window.dispatchEvent(new KeyboardEvent("keydown", { key: "Super" }));
    expect(comboText(press(" ", { shiftKey: true }))).toBe("Cmd+Shift+Space");
    // Leaving the window lets go of it.
    window.dispatchEvent(new Event("blur"));
    expect(comboText(press("k"))).toBe("K");
  });

  it("matches only the exact combination", () => {
    expect(matchesCombo(press(" ", { metaKey: true, shiftKey: true }), "Cmd+Shift+Space")).toBe(true);
    expect(matchesCombo(press(" ", { metaKey: true }), "Cmd+Shift+Space")).toBe(false);
    expect(matchesCombo(press("Shift", { shiftKey: true }), "Shift")).toBe(false);
  });
});

describe("stored combination", () => {
  it.each([
    ["nothing stored", null, "Cmd+Shift+Space"],
    ["empty stored", "", "Cmd+Shift+Space"],
    ["a stored combination", "Ctrl+Alt+N", "Ctrl+Alt+N"],
  ])("%s", (_name, stored, expected) => {
    if (stored !== null) localStorage.setItem("qlet.hotkey", stored);
    expect(readHotkey()).toBe(expected);
  });

  it("saves and reads back", () => {
    saveHotkey("F6");
    expect(readHotkey()).toBe("F6");
    expect(localStorage.getItem("qlet.hotkey")).toBe("F6");
  });

  it.each([
    ["Cmd+Shift+Space", false, "Cmd + Shift + Space"],
    ["Cmd+Shift+Space", true, "Super + Shift + Space"],
    ["Ctrl+Cmd+K", true, "Ctrl + Super + K"],
    ["Command+K", true, "Super + K"],
    ["Ctrl+Alt+N", true, "Ctrl + Alt + N"],
    ["Ctrl++", true, "Ctrl + +"],
    ["F6", true, "F6"],
  ])("shows %s (Linux %s) as %s", (combo, linux, shown) => {
    expect(displayCombo(combo, linux)).toBe(shown);
  });
});
