// Stands in for a window's root: the page boots and loads its code, draws nothing. The main
// window's says when its first frame is painted, as AppRoot does, so the host loads the
// capture window's page at the same point.
import { useEffect } from "react";
import { announceMainDrawn } from "../../../ui/data/main-boot";
import { afterNextFrame } from "../../../ui/views/day-visibility";

export const AppRoot = () => {
  useEffect(() => afterNextFrame(announceMainDrawn), []);
  return null;
};
export const CaptureRoot = () => null;
