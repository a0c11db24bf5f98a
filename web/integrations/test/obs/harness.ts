// A project with the OBS package whose one instance is connected to a scripted client: each
// request is answered by `reply`, and the client records what it was sent.
import { Core, ExecutionContext, Package, type DataOutput, type Graph, type Node } from "@kestrolune/engine";
import { ObsRequestError, type BatchRequest, type BatchResult, type ObsSocket, type RequestData } from "../../src/obs/client";
import { createObsPackage, type ObsContext } from "../../src/obs";

export const instanceUrl = "ws://obs.test:4455";

type Listener = (data: never) => void;

export class ScriptedClient implements ObsSocket {
  readonly sent: { requestType: string; requestData?: RequestData }[] = [];
  readonly batches: BatchRequest[][] = [];
  readonly subscriptions: number[] = [];
  readonly listeners = new Map<string, Set<Listener>>();
  reply: (requestType: string, requestData?: RequestData) => Promise<RequestData> = (type) =>
    Promise.reject(new ObsRequestError(type, 204, "no reply scripted"));

  async connect(_url: string, _password: string | undefined, subscriptions: number): Promise<void> {
    this.subscriptions.push(subscriptions);
  }
  async disconnect(): Promise<void> {
    this.emit("ConnectionClosed", {});
  }
  call(requestType: string, requestData?: RequestData): Promise<RequestData>;
  call<T>(requestType: string, requestData: RequestData | undefined, use: (response: RequestData) => T): Promise<T>;
  call(requestType: string, requestData?: RequestData, use?: (response: RequestData) => unknown): Promise<unknown> {
    this.sent.push(requestData === undefined ? { requestType } : { requestType, requestData });
    const replied = this.reply(requestType, requestData);
    return use === undefined ? replied : replied.then(use);
  }
  async callBatch(requests: BatchRequest[]): Promise<BatchResult[]> {
    this.batches.push(requests);
    return Promise.all(
      requests.map((request) =>
        this.reply(request.requestType, request.requestData).then(
          (responseData) => ({ requestType: request.requestType, requestStatus: { result: true, code: 100 }, responseData }),
          (error: ObsRequestError) => ({
            requestType: request.requestType,
            requestStatus: { result: false, code: error.code, comment: error.comment },
          }),
        ),
      ),
    );
  }
  async reidentify(subscriptions: number): Promise<void> {
    this.subscriptions.push(subscriptions);
  }
  on(event: string, handler: Listener): void {
    if (!this.listeners.has(event)) this.listeners.set(event, new Set());
    this.listeners.get(event)!.add(handler);
  }
  off(event: string, handler: Listener): void {
    this.listeners.get(event)?.delete(handler);
  }
  announceOpened(): void {
    this.emit("ConnectionOpened", undefined);
  }
  emit(event: string, data: unknown): void {
    for (const handler of [...(this.listeners.get(event) ?? [])]) handler(data as never);
  }
  listening(event: string): number {
    return this.listeners.get(event)?.size ?? 0;
  }
}

export interface ObsProject {
  core: Core;
  obs: Package<ObsContext>;
  graph: Graph;
  clients: ScriptedClient[];
  /** The latest client. */
  client(): ScriptedClient;
  /** Places a node of the OBS package, or of the "Probe" package whose "Count" nodes count their runs. */
  place(schema: string, pkg?: "Probe"): Node;
  /** Runs of "Count" nodes so far. */
  counted(): number;
  /** Runs the node on its own; resolves with its outputs by id once its run has completed. */
  run(node: Node, inputs?: Record<string, unknown>): Promise<Record<string, unknown>>;
}

export async function obsProject(options: { connect?: boolean } = {}): Promise<ObsProject> {
  const clients: ScriptedClient[] = [];
  const core = new Core();
  const obs = core.registerPackage(() =>
    createObsPackage({
      storage: localStorage,
      createClient: () => {
        const client = new ScriptedClient();
        clients.push(client);
        return client;
      },
    }),
  );
  let counted = 0;
  const probe = core.registerPackage(() =>
    new Package({ name: "Probe" }).createSchema({ name: "Count", type: "exec", createIO: () => undefined, run: () => void counted++ }),
  );
  if (options.connect !== false) await obs.ctx.addInstance(instanceUrl);
  const [resource] = obs.resources;
  core.project.createResource({ type: resource!, name: "OBS" });
  const graph = core.project.createGraph();
  return {
    core,
    obs,
    graph,
    clients,
    client: () => clients.at(-1)!,
    place: (schema, pkg) => graph.createNode({ schema: (pkg === "Probe" ? probe : obs).schema(schema)!, position: { x: 0, y: 0 } }),
    counted: () => counted,
    run: async (node, inputs = {}) => {
      for (const [id, value] of Object.entries(inputs)) {
        const pin = node.input(id);
        if (pin === undefined || pin.variant !== "Data") throw new Error(`${node.schema.name} has no input ${JSON.stringify(id)}`);
        pin.defaultValue = value;
      }
      const run = new ExecutionContext(node);
      await run.execNode(node);
      const outputs: Record<string, unknown> = {};
      for (const pin of node.state.outputs) if (pin.variant === "Data") outputs[pin.id] = run.data.get(pin as DataOutput);
      return outputs;
    },
  };
}
