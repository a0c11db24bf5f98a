import { ReactiveMap } from "@solid-primitives/map";
import { batch, untrack } from "solid-js";
import { createMutable } from "solid-js/store";
import { pinsCanConnect } from "../io/pinHelpers";
import {
  DataInput,
  DataOutput,
  ExecInput,
  ExecOutput,
  ScopeInput,
  ScopeOutput,
  type AnyPin,
  type InputPin,
  type OutputPin,
} from "../io/pins";
import type { Schema } from "../package/schema";
import type { BaseType } from "../types/base";
import { Disposable } from "../util/disposable";
import { counterAfter } from "../util/idCounter";
import { CommentBox } from "./commentBox";
import { appendLink, createLinkMap, removeLink, type LinkMap } from "./links";
import { Node } from "./node";
import { NodeMap } from "./nodeMap";
import { parsePinRef, type PinRef } from "./pinRef";
import type { Project } from "./project";
import { nodesInRect, type MeasureNode } from "./rect";
import { removeListedVariable, setListedVariableValue, Variable } from "./variable";
import type { XY } from "./xy";

export class Graph extends Disposable {
  readonly nodes: ReactiveMap<number, Node> = new NodeMap({
    nodeAdded: (node) => this.nodeAdded(node),
    nodeRemoved: (id) => this.resolveOutputsNaming((ref) => ref.startsWith(`${id}:`)),
  });
  readonly commentBoxes = new ReactiveMap<number, CommentBox>();
  readonly variables: Variable[] = createMutable<Variable[]>([]);
  /** Every link of the graph, once: output `PinRef` to input `PinRef`s. Pins derive their views from it. */
  readonly connections: LinkMap = createLinkMap((output) => this.linksChanged(output));
  /** Every live node made for this graph, in the order they were made; all end with the graph. */
  private readonly ownNodes = new Set<Node>();
  /** The outputs that follow their entry in `connections`, by `PinRef`. */
  private readonly followingOutputs = new Map<PinRef, OutputPin>();
  /** Outputs whose entry names an input that does not exist (yet), by that input's `PinRef`. */
  private readonly waitingOutputs = new Map<PinRef, Set<OutputPin>>();
  /** Shared by nodes, comment boxes and graph variables. */
  idCounter = 0;
  private readonly state: { name: string };

  constructor(
    readonly id: number,
    name: string,
    readonly project: Project,
  ) {
    super();
    this.state = createMutable({ name });
    this.addDisposeListener(() => {
      for (const variable of this.variables) variable.dispose();
      for (const node of [...this.ownNodes]) node.dispose();
    });
  }

  get name(): string {
    return this.state.name;
  }
  set name(name: string) {
    this.state.name = name;
  }
  get core() {
    return this.project.core;
  }

  generateId(): number {
    const id = this.idCounter;
    this.idCounter = counterAfter(id, "nodeIdCounter");
    return id;
  }

  createNode(args: { schema: Schema; position: XY; name?: string; properties?: Record<string, unknown>; foldPins?: boolean }): Node {
    const node = new Node({ id: this.generateId(), graph: this, ...args });
    this.nodes.set(node.id, node);
    return node;
  }

  createCommentBox(args: { position: XY; size: XY; text: string; tint?: string }): CommentBox {
    const box = new CommentBox(this.generateId(), this, args);
    this.commentBoxes.set(box.id, box);
    return box;
  }

  createVariable(args: { name: string; type: BaseType; value: unknown }): number {
    const id = this.generateId();
    this.variables.push(new Variable(id, args, this));
    return id;
  }

  setVariableValue(id: number, value: unknown): void {
    setListedVariableValue(this.variables, id, value);
  }

  removeVariable(id: number): void {
    removeListedVariable(this.variables, id);
  }

  /** Links two pins; false (and nothing changed) when the link is not allowed. */
  connectPins(output: AnyPin, input: AnyPin): boolean {
    if (!untrack(() => pinsCanConnect(output, input))) return false;
    batch(() => {
      if (output instanceof DataOutput && input instanceof DataInput) {
        this.disconnectPin(input);
        appendLink(this.connections, output.ref, input.ref);
      } else if (output instanceof ExecOutput && input instanceof ExecInput) {
        this.disconnectPin(output);
        appendLink(this.connections, output.ref, input.ref);
      } else if (output instanceof ScopeOutput && input instanceof ScopeInput) {
        this.disconnectPin(input);
        this.disconnectPin(output);
        this.connections.set(output.ref, Object.freeze([input.ref]));
      }
    });
    return true;
  }

  /** Removes the pin's links; always marks the project modified. */
  disconnectPin(pin: AnyPin): void {
    untrack(() =>
      batch(() => {
        if (pin instanceof DataOutput || pin instanceof ExecOutput || pin instanceof ScopeOutput) {
          this.connections.delete(pin.ref);
        } else if (pin instanceof ExecInput) {
          for (const output of [...pin.connections]) this.connections.delete(output.ref);
        } else {
          const linked = pin.connection();
          if (linked.isSome()) removeLink(this.connections, linked.value.ref, pin.ref);
        }
        this.project.emit("modified");
      }),
    );
  }

  deleteNode(node: Node): void {
    untrack(() => {
      batch(() => {
        for (const pin of [...node.state.inputs]) this.disconnectPin(pin);
        for (const pin of [...node.state.outputs]) this.disconnectPin(pin);
        this.nodes.delete(node.id);
      });
      node.dispose();
      this.project.emit("modified");
    });
  }

  deleteCommentbox(box: CommentBox, measure: MeasureNode, deleteNodes = false): void {
    untrack(() => {
      batch(() => {
        this.commentBoxes.delete(box.id);
        if (deleteNodes) {
          const rect = { x: box.position.x, y: box.position.y, width: box.size.x, height: box.size.y };
          for (const node of nodesInRect(this.nodes.values(), rect, measure)) this.deleteNode(node);
        }
      });
      this.project.emit("modified");
    });
  }

  /** @internal Called by every new node of this graph. */
  adoptNode(node: Node): void {
    this.ownNodes.add(node);
  }

  /** @internal Called by a node that ends. */
  releaseNode(node: Node): void {
    this.ownNodes.delete(node);
  }

  /** @internal An output that follows its links from now on, until it ends. */
  followLinks(output: OutputPin): void {
    this.followingOutputs.set(output.ref, output);
  }

  /** @internal */
  unfollowLinks(output: OutputPin): void {
    if (this.followingOutputs.get(output.ref) === output) this.followingOutputs.delete(output.ref);
  }

  /** @internal An output whose entry names an input that does not exist yet. */
  waitForInput(ref: PinRef, output: OutputPin): void {
    let outputs = this.waitingOutputs.get(ref);
    if (outputs === undefined) this.waitingOutputs.set(ref, (outputs = new Set()));
    outputs.add(output);
  }

  /** @internal */
  stopWaitingForInput(ref: PinRef, output: OutputPin): void {
    const outputs = this.waitingOutputs.get(ref);
    if (outputs === undefined) return;
    outputs.delete(output);
    if (outputs.size === 0) this.waitingOutputs.delete(ref);
  }

  /** @internal Called after a build of the node installed its inputs. */
  inputsChanged(node: Node, added: readonly InputPin[], dropped: readonly InputPin[]): void {
    // A node not yet in the graph is announced as a whole when it is added.
    if (Map.prototype.get.call(this.nodes, node.id) !== node) return;
    for (const pin of added) this.inputAppeared(pin.ref);
    if (dropped.length === 0) return;
    const refs = new Set(dropped.map((pin) => pin.ref));
    this.resolveOutputsNaming((ref) => refs.has(ref));
  }

  /** Tells the output whose entry changed; an output starts following its links with the first one stored. */
  private linksChanged(ref: PinRef): void {
    const following = this.followingOutputs.get(ref);
    if (following !== undefined) {
      following.resolveLinks();
      return;
    }
    const { nodeId, type, ioId } = parsePinRef(ref);
    if (type !== "o") return;
    untrack(() => this.nodes.get(nodeId)?.output(ioId))?.activate();
  }

  private nodeAdded(node: Node): void {
    untrack(() => {
      for (const output of node.state.outputs) if (this.connections.peek(output.ref) !== undefined) output.activate();
      for (const input of node.state.inputs) this.inputAppeared(input.ref);
    });
  }

  private inputAppeared(ref: PinRef): void {
    const outputs = this.waitingOutputs.get(ref);
    if (outputs !== undefined) for (const output of [...outputs]) output.resolveLinks();
  }

  /** Works out the links again of every following output whose entry names a matching input. */
  private resolveOutputsNaming(test: (ref: PinRef) => boolean): void {
    for (const output of [...this.followingOutputs.values()]) if (output.namesAny(test)) output.resolveLinks();
  }

  rename(name: string): Promise<void> {
    this.name = name;
    return Promise.resolve();
  }
}
