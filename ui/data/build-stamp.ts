// The build stamp's form, shared by the page and its build (which leaves the
// same stamp in build-stamp.json for the service to announce).

function pad(n: number): string {
  return String(n).padStart(2, "0");
}

/** Local date and time of a moment as YYYY-MM-DD HH:mm. */
export function stampOf(date: Date): string {
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())} ${pad(date.getHours())}:${pad(date.getMinutes())}`;
}
