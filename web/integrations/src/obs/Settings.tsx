// Placeholder until the UI kit lands.
import type { ObsContext } from "./instances";
export default function ObsSettings(_props: ObsContext) {
  return null;
}
