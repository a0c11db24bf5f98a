import { createMutable } from "solid-js/store";
import type { Graph } from "./graph";
import type { XY } from "./xy";

export class CommentBox {
  private readonly state: { position: XY; size: XY; text: string; tint: string };

  constructor(
    readonly id: number,
    readonly graph: Graph,
    args: { position: XY; size: XY; text: string; tint?: string },
  ) {
    this.state = createMutable({ position: args.position, size: args.size, text: args.text, tint: args.tint ?? "#FFF" });
  }

  get position(): XY {
    return this.state.position;
  }
  set position(position: XY) {
    this.state.position = position;
  }
  /** Width and height in graph units. */
  get size(): XY {
    return this.state.size;
  }
  set size(size: XY) {
    this.state.size = size;
  }
  get text(): string {
    return this.state.text;
  }
  set text(text: string) {
    this.state.text = text;
  }
  get tint(): string {
    return this.state.tint;
  }
  set tint(tint: string) {
    this.state.tint = tint;
  }
}
