/** "<node id>:<i|o>:<pin id>"; pin ids may themselves contain colons. */
export type PinRef = string;

export interface ParsedPinRef {
  nodeId: number;
  type: string;
  ioId: string;
}

export function makePinRef(nodeId: number, side: "i" | "o", pinId: string): PinRef {
  return `${nodeId}:${side}:${pinId}`;
}

/** Splits at the first two colons only. */
export function parsePinRef(ref: PinRef): ParsedPinRef {
  const first = ref.indexOf(":");
  const second = ref.indexOf(":", first + 1);
  return {
    nodeId: Number(ref.slice(0, first)),
    type: ref.slice(first + 1, second),
    ioId: ref.slice(second + 1),
  };
}
