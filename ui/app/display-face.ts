// The display face's weights come from the machine where it has them (see
// styles/display-face.css); for each one it lacks, the page loads the embedded
// copy. Each embedded weight is a hundred unicode-range rules that the engine
// keeps and matches text against, and its subsets are decoded into every page.

/** Resolves when the machine has the face of that name, rejects when it has not. */
export type FaceProbe = (localName: string) => Promise<unknown>;

export interface DisplayFaceWeights {
  /** The installed face's name, as local() looks it up. */
  installed: string;
  embedded: () => Promise<unknown>;
}

const DISPLAY_FACE_WEIGHTS: readonly DisplayFaceWeights[] = [
  { installed: "Noto Serif CJK SC", embedded: () => import("../styles/display-face-embedded.css") },
  { installed: "Noto Serif CJK SC SemiBold", embedded: () => import("../styles/display-face-embedded-600.css") },
];

const probeLocal: FaceProbe = (localName) => new FontFace("qlet-face-probe", `local("${localName}")`).load();

export type DisplayFaceSource = "installed" | "embedded" | "fallback";

/** Where each of the weights comes from; "fallback": neither loaded, the stack's next face shows. */
export function embedDisplayFaceWhereMissing(
  probe: FaceProbe = probeLocal,
  weights: readonly DisplayFaceWeights[] = DISPLAY_FACE_WEIGHTS,
): Promise<DisplayFaceSource[]> {
  return Promise.all(
    weights.map(async ({ installed, embedded }): Promise<DisplayFaceSource> => {
      try {
        await probe(installed);
        return "installed";
      } catch {
        // Not installed (or the engine cannot look local faces up): the embedded weights.
      }
      try {
        await embedded();
        return "embedded";
      } catch {
        return "fallback";
      }
    }),
  );
}
