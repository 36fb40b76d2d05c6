import type { Attachment, Fragment } from "../data/records";
import { renewMediaUrl } from "../data/media";
import { stripItems } from "./card-model";

function AttachmentImage({ fragment, attachment, size }: { fragment: Fragment; attachment: Attachment; size: number }) {
  return (
    <img
      src={attachment.url ?? undefined}
      alt=""
      loading="lazy"
      width={size}
      height={size}
      className="flex-none rounded-md object-cover"
      style={{ width: size, height: size }}
      // Asks once per image element for a fresh address; a second failure stays broken.
      onError={(e) => void renewMediaUrl(fragment, attachment.id, e.currentTarget)}
    />
  );
}

/** Up to four attachment squares and "+n" for the rest. */
export function AttachmentStrip({ fragment, size = 44 }: { fragment: Fragment; size?: number }) {
  const { shown, more } = stripItems(fragment.attachments);
  if (!shown.length) return null;
  return (
    <div className="mt-2 flex items-center gap-1.5" data-testid="attachments">
      {shown.map((a) =>
        a.url ? (
          <AttachmentImage key={a.id} fragment={fragment} attachment={a} size={size} />
        ) : (
          <span
            key={a.id}
            className="grid flex-none place-items-center rounded-md border border-dashed border-line-strong bg-brand-soft text-[14px]"
            style={{ width: size, height: size }}
          >
            📷
          </span>
        ),
      )}
      {more > 0 && <span className="font-mono text-[12px] text-ink-3">+{more}</span>}
    </div>
  );
}
