import { useCallback, useEffect, useRef, useState } from "react";

/** A 60-second countdown lowered by one every second; start() sets it to 60 again. */
export function useCountdown(seconds = 60): [number, () => void] {
  const [left, setLeft] = useState(0);
  const timer = useRef<ReturnType<typeof setInterval> | undefined>(undefined);
  const start = useCallback(() => {
    clearInterval(timer.current);
    setLeft(seconds);
    timer.current = setInterval(() => {
      setLeft((n) => {
        if (n <= 1) clearInterval(timer.current);
        return Math.max(0, n - 1);
      });
    }, 1000);
  }, [seconds]);
  useEffect(() => () => clearInterval(timer.current), []);
  return [left, start];
}
