// Line icons on a 24-unit grid: 1.5-unit strokes, round caps and joins, current colour.

import type { ReactNode } from "react";

function LineIcon({ size = 19, children }: { size?: number; children: ReactNode }) {
  return (
    <svg
      width={size}
      height={size}
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      strokeWidth={1.5}
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
    >
      {children}
    </svg>
  );
}

type IconProps = { size?: number };

export const MagnifierIcon = ({ size }: IconProps) => (
  <LineIcon size={size}>
    <circle cx="11" cy="11" r="6.5" />
    <path d="M16 16l4.5 4.5" />
  </LineIcon>
);

export const PlusIcon = ({ size }: IconProps) => (
  <LineIcon size={size}>
    <path d="M12 5v14M5 12h14" />
  </LineIcon>
);

export const CrossIcon = ({ size }: IconProps) => (
  <LineIcon size={size}>
    <path d="M6 6l12 12M18 6L6 18" />
  </LineIcon>
);

export const ChevronRightIcon = ({ size }: IconProps) => (
  <LineIcon size={size}>
    <path d="M9.5 6l6 6-6 6" />
  </LineIcon>
);

export const CheckIcon = ({ size }: IconProps) => (
  <LineIcon size={size}>
    <path d="M5 12.5l4.5 4.5L19 7.5" />
  </LineIcon>
);
