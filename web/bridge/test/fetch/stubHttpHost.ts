// A stand-in for the host's HTTP commands with their request-id life cycle: prepared,
// canceled, answered, gone. Responses come from a table the test fills.
export interface StubReply {
  status: number;
  statusText?: string;
  headers?: [string, string][];
  url?: string;
  body?: Uint8Array | number[];
  /** The body as "fetch_read_body_part" hands it out, by default `body` as one part; a text fails that part with it. */
  parts?: () => Iterator<Uint8Array | string>;
}

export interface RecordedCall {
  cmd: string;
  args: Record<string, unknown>;
  /** Settles with the answer, or with the error text of a refusal. */
  outcome?: Promise<unknown>;
}

export interface StubHttpHost {
  calls: RecordedCall[];
  /** The reply for the next request sent; by default 200 with an empty body. */
  reply: StubReply;
  /** When set, "fetch_send" waits for it before taking its request. */
  sendGate?: Promise<void>;
  /** When set, "fetch_send" waits for it after taking its request, as for a head on its way. */
  headGate?: Promise<void>;
  uninstall(): void;
}

export function installStubHttpHost(): StubHttpHost {
  const requests = new Map<number, { canceled: boolean; url: string }>();
  const responses = new Map<number, StubReply>();
  const partsOf = new Map<number, Iterator<Uint8Array | string>>();
  const waitingForHead = new Map<number, () => void>();
  let nextId = 0;
  const host: StubHttpHost = {
    calls: [],
    reply: { status: 200 },
    uninstall() {
      delete (globalThis as Record<string, unknown>).__KALIO_INVOKE__;
    },
  };
  const invalid = (rid: number) => Promise.reject(`invalid request id: ${rid}`);

  const invoke = async (cmd: string, args: Record<string, unknown> = {}): Promise<unknown> => {
    host.calls.push({ cmd, args: JSON.parse(JSON.stringify(args)) as Record<string, unknown> });
    const rid = args.rid as number;
    switch (cmd) {
      case "fetch": {
        const scheme = new URL(args.url as string).protocol.slice(0, -1);
        if (scheme !== "http" && scheme !== "https") return Promise.reject(`scheme ${scheme} not supported`);
        const id = nextId++;
        requests.set(id, { canceled: false, url: args.url as string });
        return id;
      }
      case "fetch_send": {
        if (host.sendGate) await host.sendGate;
        const request = requests.get(rid);
        if (!request) return invalid(rid);
        requests.delete(rid);
        if (request.canceled) return Promise.reject("Request canceled");
        if (host.headGate) {
          // "fetch_cancel_body" ends a request that waits for its head.
          const ended = new Promise<"ended">((r) => waitingForHead.set(rid, () => r("ended")));
          const outcome = await Promise.race([host.headGate.then(() => "head" as const), ended]);
          waitingForHead.delete(rid);
          if (outcome === "ended") return Promise.reject("Request canceled");
        }
        responses.set(rid, host.reply);
        const { status, statusText = "", headers = [], url = request.url } = host.reply;
        return { status, statusText, headers, url };
      }
      case "fetch_read_body": {
        const response = responses.get(rid);
        if (!response) return invalid(rid);
        responses.delete(rid);
        return response.body ?? new Uint8Array();
      }
      case "fetch_read_body_part": {
        const response = responses.get(rid);
        if (!response) return invalid(rid);
        if (!partsOf.has(rid))
          partsOf.set(rid, response.parts?.() ?? [response.body ?? new Uint8Array()].map((b) => new Uint8Array(b)).values());
        const next = partsOf.get(rid)!.next();
        const ends = next.done || typeof next.value === "string" || next.value.length === 0;
        if (ends) responses.delete(rid);
        if (!next.done && typeof next.value === "string") return Promise.reject(next.value);
        return next.done ? new Uint8Array() : next.value;
      }
      case "fetch_cancel_body": {
        const endWait = waitingForHead.get(rid);
        waitingForHead.delete(rid);
        endWait?.();
        const held = [requests.delete(rid), responses.delete(rid)].some(Boolean);
        return endWait || held ? null : invalid(rid);
      }
      case "fetch_cancel": {
        const request = requests.get(rid);
        if (!request) return invalid(rid);
        request.canceled = true;
        return null;
      }
      default:
        return Promise.reject(`command ${cmd} not found`);
    }
  };
  (globalThis as Record<string, unknown>).__KALIO_INVOKE__ = (cmd: string, args?: Record<string, unknown>) => {
    const answer = invoke(cmd, args);
    let settle!: (outcome: unknown) => void;
    host.calls[host.calls.length - 1]!.outcome = new Promise((resolve) => (settle = resolve));
    // The caller gets a promise of its own, so a rejection it leaves unhandled stays unhandled.
    return answer.then(
      (answer) => {
        settle(answer);
        return answer;
      },
      (error: unknown) => {
        settle(error);
        throw error;
      },
    );
  };
  return host;
}
