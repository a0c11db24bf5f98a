// A core with one graph, a "Take" node that records what reaches it, and a fake of the host's
// WebSocket servers that a test feeds items and failures by hand.
import { Core, Package, types, type DataInput, type Graph, type Node } from "@kestrolune/engine";
import { RpcError, type Args } from "@kestrolune/bridge";
import type { WebSocketServerApi, WebSocketServerItem } from "../../src/shared/webSocketServerApi";
import { runNode } from "../shared/runNodes";

export function makeCore(): Core {
  return new Core({
    fetch: globalThis.fetch,
    api: {
      getCredentials: async () => ({ status: 200, body: [], headers: {} }),
      refreshCredential: async () => ({ status: 500, body: null as never, headers: {} }),
      getUser: async () => ({ status: 200, body: null, headers: {} }),
    },
  });
}

export interface Harness {
  core: Core;
  graph: Graph;
  /** What each run of a Take node received, by input id. */
  taken: Record<string, unknown>[];
  place(pkg: Package, name: string, inputs?: Record<string, unknown>): Node;
  /** Wires an event node's exec and its data outputs (by id) to a new Take node. */
  takeFrom(event: Node, outputs: string[]): void;
  runNode(node: Node): Promise<void>;
}

export function harness(): Harness {
  const core = makeCore();
  const taken: Record<string, unknown>[] = [];
  const sink = new Package({ name: "Sink" }).createSchema({
    name: "Take",
    type: "exec",
    createIO: ({ io }): DataInput[] => [
      ...["ip", "data", "id"].map((id) => io.dataInput({ id, type: types.string })),
      ...["port", "client"].map((id) => io.dataInput({ id, type: types.int })),
    ],
    run: ({ ctx, io }) => {
      const values: Record<string, unknown> = {};
      for (const input of io) if (input.connection().isSome()) values[input.id] = ctx.getInput(input);
      taken.push(values);
    },
  });
  core.registerPackage(() => sink);
  const graph = core.project.createGraph();
  const place = (pkg: Package, name: string, inputs: Record<string, unknown> = {}) => {
    const node = graph.createNode({ schema: pkg.schema(name)!, position: { x: 0, y: 0 } });
    for (const [id, value] of Object.entries(inputs)) (node.input(id) as DataInput).setDefaultValue(value);
    return node;
  };
  return {
    core,
    graph,
    taken,
    place,
    takeFrom(event, outputs) {
      const take = place(sink, "Take");
      graph.connectPins(event.output("exec")!, take.input("exec")!);
      for (const id of outputs) graph.connectPins(event.output(id)!, take.input(id)!);
    },
    async runNode(node) {
      await runNode(node);
    },
  };
}

/** One started server of the fake host. */
export interface FakeServer {
  port: number;
  stopped: boolean;
  send(item: WebSocketServerItem): void;
  fail(message: string): void;
}

export function fakeServers() {
  const servers: FakeServer[] = [];
  const sent: Args[] = [];
  const api: WebSocketServerApi = {
    startServer: async (port, onData, onError) => {
      const server: FakeServer = {
        port,
        stopped: false,
        send: (item) => {
          if (!server.stopped) onData(item);
        },
        fail: (message) => onError?.(new RpcError(500, message)),
      };
      servers.push(server);
      return () => void (server.stopped = true);
    },
    stopServer: (stop) => stop(),
    sendMessage: async (args) => {
      sent.push(args);
      return null;
    },
  };
  return { api, servers, sent, running: (port: number) => servers.filter((s) => s.port === port && !s.stopped) };
}
