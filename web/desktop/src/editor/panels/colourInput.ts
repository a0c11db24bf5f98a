/**
 * A tint as a colour input can show it: the input takes only "#rrggbb", so a three-digit colour
 * such as the default "#FFF" is spelt out (it would show as black otherwise). Anything else is
 * handed on as it is.
 */
export function colourInputValue(tint: string): string {
  const short = /^#([0-9a-f])([0-9a-f])([0-9a-f])$/i.exec(tint);
  if (short) return `#${short[1]}${short[1]}${short[2]}${short[2]}${short[3]}${short[3]}`.toLowerCase();
  return /^#[0-9a-f]{6}$/i.test(tint) ? tint.toLowerCase() : tint;
}
