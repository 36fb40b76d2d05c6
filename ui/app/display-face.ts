// The display face's regular and bold come from the machine where it has them
// (see styles/display-face.css); elsewhere the page loads the embedded ones.
// Each embedded weight is a hundred unicode-range rules that the engine keeps
// and matches text against, and its subsets are decoded into every page.

export const INSTALLED_DISPLAY_FACE = "Noto Serif CJK SC";

/** Resolves when the machine has the face of that name, rejects when it has not. */
export type FaceProbe = (localName: string) => Promise<unknown>;

const probeLocal: FaceProbe = (localName) => new FontFace("qlet-face-probe", `local("${localName}")`).load();
const loadEmbedded = () => import("../styles/display-face-embedded.css");

export type DisplayFaceSource = "installed" | "embedded" | "fallback";

/** Where the display face's regular and bold come from; "fallback": neither loaded, the stack's next face shows. */
export async function embedDisplayFaceWhereMissing(
  probe: FaceProbe = probeLocal,
  load: () => Promise<unknown> = loadEmbedded,
): Promise<DisplayFaceSource> {
  try {
    await probe(INSTALLED_DISPLAY_FACE);
    return "installed";
  } catch {
    // Not installed (or the engine cannot look local faces up): the embedded weights.
  }
  try {
    await load();
    return "embedded";
  } catch {
    return "fallback";
  }
}
