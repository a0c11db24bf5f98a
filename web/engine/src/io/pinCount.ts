/**
 * The most pins, or groups of pins, a node builds from one count: entries, keys, inputs grown by
 * links, placeholders, capture groups. Far above any node made by hand, it keeps a count read
 * from a file, the autosave or the clipboard from building pins without end.
 */
export const maxPinCount = 1000;

/**
 * The most pins or groups that the nodes of one project file, autosave or paste may ask for in
 * all, beyond the one each node has anyway. The per-node cap times many nodes would still be
 * millions; a project made by hand stays far below this (ten nodes at the cap), and the editor
 * takes most of a second to draw each such node.
 */
export const projectPinBudget = 10_000;

/** How many pins or groups a node built from a count has without costing any of the budget. */
export const freePinCount = 1;

/** Why a node read without leave to change it was refused: its data asks for more pins than a node may have. */
export class PinCountError extends Error {
  constructor(nodeName: string, reason: "node" | "budget" = "node") {
    super(
      reason === "node"
        ? `The node "${nodeName}" asks for more than ${maxPinCount} pins or entries, the most a node may have`
        : `With the node "${nodeName}", the pasted nodes ask for more than ${projectPinBudget} pins or entries in all, the most one paste may add`,
    );
    this.name = "PinCountError";
  }
}

/**
 * What is left of `projectPinBudget` while one file, autosave or paste is read. Each node's first
 * build takes the pins its data asks for beyond `freePinCount`; a node whose pins do not fit
 * takes nothing, so a later, smaller node may still fit.
 */
export class PinBudget {
  private left = projectPinBudget;

  /** Takes the pins a count costs when they fit; answers whether they did. */
  take(count: number): boolean {
    if (!(count > freePinCount)) return true;
    const cost = count - freePinCount;
    if (cost > this.left) return false;
    this.left -= cost;
    return true;
  }
}

/** The pins the stored links of a node read from a file or the clipboard reach, by id. */
export interface LinkedPinIds {
  inputs: ReadonlySet<string>;
  outputs: ReadonlySet<string>;
}

/**
 * What the first build of a node read from a file or the clipboard knows of its stored data:
 * the inputs it held (its stored defaults) or was linked at, the pins its links reach, and the
 * budget of the read it belongs to.
 */
export interface StoredPins {
  inputIds: readonly string[];
  linked: LinkedPinIds;
  budget?: PinBudget;
}
