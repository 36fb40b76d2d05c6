// The composer's attached images: each is uploaded the moment it is attached, so a send
// never waits for the network.
import { useCallback, useEffect, useRef, useState } from "react";
import { Keys, LocalStore } from "../../data/local-store";
import { prepareImage, uploadMedia } from "../../data/media";
import { hint } from "./hint";

export type ImageStatus = "uploading" | "ok" | "fail";

export interface PendingImage {
  key: string;
  preview: string;
  status: ImageStatus;
  name: string;
  mediaId?: string;
  /** What a retry uploads: the prepared file after a success, the original after a failure. */
  blob?: File;
}

export const MAX_IMAGES = 9;
export const MAX_IMAGE_BYTES = 10 * 1024 * 1024;

const signedIn = () => Boolean(LocalStore.get(Keys.token));

export function usePendingImages() {
  const [images, setImages] = useState<PendingImage[]>([]);
  // The list as it stands right now: results of uploads land on whatever list exists then.
  const current = useRef<PendingImage[]>([]);
  const nextKey = useRef(0);

  const update = useCallback((change: (list: PendingImage[]) => PendingImage[]) => {
    current.current = change(current.current);
    setImages(current.current);
  }, []);

  const patch = useCallback(
    (key: string, changes: Partial<PendingImage>) =>
      update((list) => list.map((img) => (img.key === key ? { ...img, ...changes } : img))),
    [update],
  );

  const upload = useCallback(
    async (key: string, file: File) => {
      try {
        const prepared = await prepareImage(file);
        const mediaId = await uploadMedia(prepared);
        patch(key, { status: "ok", mediaId: String(mediaId), blob: prepared });
      } catch {
        patch(key, { status: "fail", blob: file });
      }
    },
    [patch],
  );

  /** One file after another, each upload finishing before the next file is looked at. */
  const attach = useCallback(
    async (files: File[]) => {
      for (const file of files) {
        if (!file.type.startsWith("image/")) continue;
        if (current.current.length >= MAX_IMAGES) {
          hint(`一条最多 ${MAX_IMAGES} 张`);
          return;
        }
        if (file.size > MAX_IMAGE_BYTES) {
          hint(`「${file.name}」超过 10MB，跳过`);
          continue;
        }
        nextKey.current += 1;
        const key = `c${nextKey.current}`;
        update((list) => [...list, { key, preview: URL.createObjectURL(file), status: "uploading", name: file.name }]);
        if (!signedIn()) {
          // The file stays with the tile, so a retry after signing in can still send it.
          patch(key, { status: "fail", blob: file });
          hint("没登录，图传不了；文字照记");
          continue;
        }
        await upload(key, file);
      }
    },
    [patch, update, upload],
  );

  const retry = useCallback(
    async (key: string) => {
      const img = current.current.find((i) => i.key === key);
      if (!img) return;
      if (!img.blob || img.blob.size === 0) {
        hint("这张图拿不到了，删掉重选一次");
        return;
      }
      if (!signedIn()) {
        hint("没登录，图传不了；文字照记");
        return;
      }
      patch(key, { status: "uploading" });
      await upload(key, img.blob);
    },
    [patch, upload],
  );

  /** An upload still running for the tile carries on; its result finds no tile and is dropped. */
  const remove = useCallback(
    (key: string) => {
      const img = current.current.find((i) => i.key === key);
      if (img) URL.revokeObjectURL(img.preview);
      update((list) => list.filter((i) => i.key !== key));
    },
    [update],
  );

  const clear = useCallback(() => {
    for (const img of current.current) URL.revokeObjectURL(img.preview);
    update(() => []);
  }, [update]);

  useEffect(() => () => current.current.forEach((img) => URL.revokeObjectURL(img.preview)), []);

  return { images, current, attach, retry, remove, clear };
}
