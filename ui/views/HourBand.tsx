import type { ReactNode } from "react";
import { hourBandGradient } from "./card-model";

/** A strip coloured by the hour of `time`. */
export function HourBand({ time, height = 24, children }: { time: string; height?: number; children?: ReactNode }) {
  return (
    <div className="flex items-center justify-end px-3" style={{ height, background: hourBandGradient(time) }}>
      {children}
    </div>
  );
}
