import type { PendingImage } from "./pending-images";

interface ThumbnailsProps {
  images: PendingImage[];
  onRetry(key: string): void;
  onRemove(key: string): void;
}

/** The strip of attached images, in list order, each with its upload state. */
export function Thumbnails({ images, onRetry, onRemove }: ThumbnailsProps) {
  if (images.length === 0) return null;
  return (
    <div className="flex flex-wrap gap-2 px-3 pb-2" data-testid="thumbnails">
      {images.map((img, index) => (
        <div
          key={img.key}
          data-status={img.status}
          className={`group relative h-14 w-14 overflow-hidden rounded-lg border ${
            img.status === "fail" ? "border-err" : "border-panel-edge"
          }`}
        >
          <img src={img.preview} alt={img.name} className="h-full w-full object-cover" draggable={false} />
          <span className="absolute bottom-0.5 left-1 text-[10px] font-semibold text-white [text-shadow:0_0_3px_rgba(0,0,0,.8)]">
            {index + 1}
          </span>
          {img.status === "uploading" && (
            <div className="absolute inset-0 grid place-items-center bg-black/55 text-[11px] text-white">传输中</div>
          )}
          {img.status === "fail" && (
            <button
              type="button"
              title="点我重试上传"
              onClick={() => onRetry(img.key)}
              className="absolute inset-0 grid place-items-center bg-black/45 text-[11px] text-white"
            >
              ↻ 重试
            </button>
          )}
          <button
            type="button"
            title="移除"
            aria-label="移除"
            onClick={() => onRemove(img.key)}
            className="absolute top-0.5 right-0.5 grid h-4 w-4 place-items-center rounded-full bg-black/70 text-[9px] leading-none text-white opacity-0 group-hover:opacity-100 focus:opacity-100"
          >
            ✕
          </button>
        </div>
      ))}
    </div>
  );
}
