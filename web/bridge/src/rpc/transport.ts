import { z } from "zod";
import { RpcError } from "./error";
import { randomId } from "./ids";

export const requestEvent = "plugin:vexa:transport";
export const replyEvent = "plugin:vexa:transport:resp";

export type Method = "query" | "mutation" | "subscription" | "subscriptionStop";
export type RequestId = string | number | null;

// The records on the wire: a request of the page, a reply of the host.
export type RpcRequest = { jsonrpc?: "2.0"; id?: RequestId; method: Method; params: { path?: string; input?: unknown } };
export type RpcResponse = {
  jsonrpc: "2.0";
  id: RequestId;
  result: { type: "response" | "event"; data: unknown } | { type: "error"; data: { code: number; message: string; data: null } };
};

// What the transport needs from the shell's window events.
export interface TransportEvents {
  // Listens for an event from any window; resolves once the listener is registered.
  listen(event: string, handler: (payload: unknown) => void): Promise<unknown>;
  // Emits an event to one window; resolves once the shell has taken it.
  emitTo(windowLabel: string, event: string, payload: unknown): Promise<void>;
  // The label of the page's own window, when the shell reports one.
  currentWindowLabel(): string | undefined;
}

type Settlement = { type: "response"; data: unknown } | { type: "error"; code: number; message: string };

const errorSchema = z.object({ code: z.number(), message: z.string() });

export class RpcTransport {
  readonly requestMap = new Map<RequestId, (settlement: Settlement) => void>();
  clientSubscriptionCallback?: (id: RequestId, data: unknown) => void;
  // An error reply that settles no request: the host sends a subscription's failure to start
  // under the subscription id.
  clientSubscriptionErrorCallback?: (id: RequestId, error: RpcError) => void;
  private readonly listening: Promise<unknown>;

  constructor(private readonly events: TransportEvents) {
    this.listening = events.listen(replyEvent, (payload) => this.onReply(payload));
    // Without a host the registration fails; requests then fail with its error.
    this.listening.catch(() => undefined);
  }

  async doRequest(method: Method, path: string | undefined, input: unknown): Promise<unknown> {
    await this.listening;
    const id = randomId();
    const settled = new Promise<Settlement>((resolve) => this.requestMap.set(id, resolve));
    // JSON leaves out an absent path or input.
    const request: RpcRequest = { id, method, params: { path, input } };
    await this.events.emitTo(this.events.currentWindowLabel() ?? "main", requestEvent, request);
    const settlement = await settled;
    if (settlement.type === "error") throw new RpcError(settlement.code, settlement.message);
    return settlement.data;
  }

  private onReply(payload: unknown): void {
    // Checked by hand, not with the validator: every subscription item passes here, and the
    // validator would build a copy of each one.
    if (typeof payload !== "object" || payload === null) return;
    const { id, result } = payload as { id?: unknown; result?: unknown };
    if (id !== null && typeof id !== "string" && typeof id !== "number") return;
    if (typeof result !== "object" || result === null) return;
    const { type, data } = result as { type?: unknown; data?: unknown };
    if (typeof type !== "string") return;
    switch (type) {
      case "event":
        this.clientSubscriptionCallback?.(id, data);
        return;
      case "response":
        this.settle(id, { type: "response", data });
        return;
      case "error": {
        const error = errorSchema.safeParse(data);
        if (!error.success) return;
        if (this.requestMap.has(id)) this.settle(id, { type: "error", ...error.data });
        else this.clientSubscriptionErrorCallback?.(id, new RpcError(error.data.code, error.data.message));
        return;
      }
      default:
        console.error(`Received event of unknown method '${type}'`);
    }
  }

  private settle(id: RequestId, settlement: Settlement): void {
    const resolve = this.requestMap.get(id);
    if (!resolve) return;
    this.requestMap.delete(id);
    resolve(settlement);
  }
}
