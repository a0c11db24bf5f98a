import { ReactiveMap } from "@solid-primitives/map";
import type { Node } from "./node";

export interface NodeMapListener {
  nodeAdded(node: Node): void;
  nodeRemoved(id: number): void;
}

/** A graph's nodes by id; tells the graph when a node comes or goes, so links to its pins follow. */
export class NodeMap extends ReactiveMap<number, Node> {
  constructor(private readonly listener?: NodeMapListener) {
    super();
  }

  override set(id: number, node: Node): this {
    const previous = Map.prototype.get.call(this, id) as Node | undefined;
    super.set(id, node);
    if (previous !== undefined && previous !== node) this.listener?.nodeRemoved(id);
    if (previous !== node) this.listener?.nodeAdded(node);
    return this;
  }

  override delete(id: number): boolean {
    const deleted = super.delete(id);
    if (deleted) this.listener?.nodeRemoved(id);
    return deleted;
  }

  override clear(): void {
    const ids = [...Map.prototype.keys.call(this)] as number[];
    super.clear();
    for (const id of ids) this.listener?.nodeRemoved(id);
  }
}
