// Images travel apart from captures: prepared, uploaded at once, referred to
// by media id. Download addresses expire and are renewed on a load error.

import type { Fragment } from "./records";
import { bearerHeaders, refreshMediaUrls, serviceUrl } from "./service";
import { publish } from "./sync-status";

export const MAX_SIDE = 2048;
export const JPEG_QUALITY = 0.85;
export const UPLOAD_TIMEOUT_MS = 60000;

function loadImage(url: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const img = new Image();
    img.onload = () => resolve(img);
    img.onerror = () => reject(new Error("image could not be decoded"));
    img.src = url;
  });
}

export function targetSize(width: number, height: number): { width: number; height: number } {
  const scale = Math.min(1, MAX_SIDE / Math.max(width, height));
  return { width: Math.max(1, Math.round(width * scale)), height: Math.max(1, Math.round(height * scale)) };
}

function jpegName(name: string): string {
  return (name.replace(/\.[^./]*$/, "") || "image") + ".jpg";
}

/**
 * Shrinks an image to at most 2048 px on its longer side as a JPEG on white.
 * Only a smaller result is used; HEIC/HEIF and anything that fails to decode
 * or encode go up unchanged.
 */
export async function prepareImage(file: File): Promise<File> {
  if (file.type === "image/heic" || file.type === "image/heif") return file;
  const url = URL.createObjectURL(file);
  try {
    const img = await loadImage(url);
    if (!img.naturalWidth || !img.naturalHeight) return file;
    const { width, height } = targetSize(img.naturalWidth, img.naturalHeight);
    const canvas = document.createElement("canvas");
    canvas.width = width;
    canvas.height = height;
    const ctx = canvas.getContext("2d");
    if (!ctx) return file;
    ctx.fillStyle = "#FFFFFF";
    ctx.fillRect(0, 0, width, height);
    ctx.drawImage(img, 0, 0, width, height);
    const jpeg = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, "image/jpeg", JPEG_QUALITY));
    if (!jpeg || jpeg.size >= file.size) return file;
    return new File([jpeg], jpegName(file.name), { type: "image/jpeg" });
  } catch {
    return file;
  } finally {
    URL.revokeObjectURL(url);
  }
}

/** Uploads the raw file; resolves to its media id, raises with the service's text otherwise. */
export async function uploadMedia(file: Blob): Promise<string> {
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), UPLOAD_TIMEOUT_MS);
  try {
    const response = await fetch(serviceUrl("/api/media"), {
      method: "POST",
      headers: bearerHeaders(file.type || "application/octet-stream"),
      body: file,
      signal: controller.signal,
    });
    const text = await response.text();
    let body: { id?: unknown; error?: unknown } | null = null;
    try {
      body = JSON.parse(text);
    } catch {
      body = null;
    }
    const id = body?.id;
    if (response.ok && (typeof id === "string" || typeof id === "number") && String(id)) return String(id);
    throw new Error(typeof body?.error === "string" && body.error ? body.error : "HTTP " + response.status);
  } finally {
    clearTimeout(timer);
  }
}

/**
 * Asks once per image element for a fresh address of an attachment whose
 * image failed to load. Every failure is silent: the image stays broken.
 */
export async function renewMediaUrl(fragment: Fragment, attachmentId: string, element?: HTMLImageElement): Promise<void> {
  if (element) {
    if (element.dataset.renewed) return;
    element.dataset.renewed = "1";
  }
  try {
    const answer = await refreshMediaUrls([attachmentId]);
    const url = answer?.items?.find((item) => item?.id === attachmentId && item.url)?.url;
    if (!url) return;
    const attachment = fragment.attachments?.find((a) => a.id === attachmentId);
    if (attachment) attachment.url = url;
    if (element) element.src = url;
    publish({ kind: "ok" });
  } catch {
    // silent by design
  }
}
