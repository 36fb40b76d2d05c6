import { describe, expect, it } from "vitest";
import { prepareImage } from "./media";

// Real decoding and JPEG encoding in Chromium.

function canvasFile(width: number, height: number, type: string, paint: (ctx: CanvasRenderingContext2D) => void): Promise<File> {
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  paint(canvas.getContext("2d")!);
  return new Promise((resolve) =>
    canvas.toBlob((blob) => resolve(new File([blob!], "picture." + type.split("/")[1], { type })), type, 1),
  );
}

/** Busy pixels so a big PNG is much larger than its JPEG. */
function noise(ctx: CanvasRenderingContext2D) {
  const { width, height } = ctx.canvas;
  const img = ctx.createImageData(width, height);
  let seed = 7;
  for (let i = 0; i < img.data.length; i++) {
    seed = (seed * 1103515245 + 12345) & 0x7fffffff;
    img.data[i] = i % 4 === 3 ? 255 : seed & 255;
  }
  ctx.putImageData(img, 0, 0);
}

async function decode(file: Blob): Promise<ImageBitmap> {
  return createImageBitmap(file);
}

describe("prepareImage", () => {
  // Painting, encoding and decoding twelve million pixels takes seconds on a busy machine.
  it("turns a 4000 × 3000 photo into a 2048 × 1536 JPEG", { timeout: 20000 }, async () => {
    const photo = await canvasFile(4000, 3000, "image/png", noise);
    const prepared = await prepareImage(photo);
    expect(prepared.type).toBe("image/jpeg");
    expect(prepared.name).toBe("picture.jpg");
    expect(prepared.size).toBeLessThan(photo.size);
    const bitmap = await decode(prepared);
    expect([bitmap.width, bitmap.height]).toEqual([2048, 1536]);
  });

  it("keeps a small PNG whose JPEG would be larger", async () => {
    const tiny = await canvasFile(4, 4, "image/png", (ctx) => ctx.fillRect(0, 0, 4, 4));
    expect(await prepareImage(tiny)).toBe(tiny);
  });

  it("does not upscale a 1000 × 1 image", async () => {
    const strip = await canvasFile(1000, 1, "image/png", noise);
    const prepared = await prepareImage(strip);
    const bitmap = await decode(prepared);
    expect([bitmap.width, bitmap.height]).toEqual([1000, 1]);
  });

  it("paints transparent areas white", async () => {
    const clear = await canvasFile(600, 600, "image/png", (ctx) => {
      noise(ctx);
      ctx.clearRect(0, 0, 300, 300);
    });
    const prepared = await prepareImage(clear);
    expect(prepared.type).toBe("image/jpeg");
    const bitmap = await decode(prepared);
    const canvas = document.createElement("canvas");
    canvas.width = bitmap.width;
    canvas.height = bitmap.height;
    const ctx = canvas.getContext("2d")!;
    ctx.drawImage(bitmap, 0, 0);
    const [r, g, b] = ctx.getImageData(100, 100, 1, 1).data;
    expect(Math.min(r, g, b)).toBeGreaterThan(245);
  });

  it.each([
    ["a HEIC photo", new File(["heic-bytes"], "a.heic", { type: "image/heic" })],
    ["a HEIF photo", new File(["heif-bytes"], "a.heif", { type: "image/heif" })],
    ["bytes that do not decode", new File(["not an image at all"], "b.png", { type: "image/png" })],
  ])("returns %s unchanged", async (_n, file) => {
    expect(await prepareImage(file)).toBe(file);
  });
});
