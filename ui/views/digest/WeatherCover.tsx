import { useMemo, type CSSProperties, type ReactNode } from "react";
import { blendWeather, weatherCssVars } from "./weather";
import "./weather-cover.css";

interface WeatherCoverProps {
  v: number;
  a: number;
  confidence?: number;
  height?: number;
  children?: ReactNode;
}

/** The week's mood as an animated sky, with the content at its foot. */
export function WeatherCover({ v, a, confidence = 1, height = 300, children }: WeatherCoverProps) {
  const weather = useMemo(() => blendWeather(v, a, confidence), [v, a, confidence]);
  const style = { ...weatherCssVars(weather), height } as CSSProperties;
  return (
    <div className={"wx-cover" + (weather.darkText ? " dark-text" : "")} style={style} data-testid="weather-cover">
      <div className="wx-layer wx-base" data-layer="base" />
      <div className="wx-layer wx-spots" data-layer="spots">
        <span className="wx-spot wx-spot-1" />
        <span className="wx-spot wx-spot-2" />
        <span className="wx-spot wx-spot-3" />
      </div>
      <div className="wx-layer wx-rain" data-layer="rain">
        <span className="wx-streaks" />
      </div>
      <div className="wx-layer wx-mist" data-layer="mist">
        <span className="wx-cloud wx-cloud-1" />
        <span className="wx-cloud wx-cloud-2" />
      </div>
      <div className="wx-layer wx-horizon" data-layer="horizon" />
      <div className="wx-layer wx-shade" data-layer="shade" />
      <div className="wx-content">{children}</div>
    </div>
  );
}
