// The package's client for the OBS WebSocket protocol: the library's JSON build behind a small
// untyped surface (nodes name their requests by text), with every call settled when its
// connection ends. The library itself drops the listeners a pending call waits on when the
// socket closes, so without this a request in flight at that moment would never settle.
import { OBSWebSocket, OBSWebSocketError } from "../shared/connection/clientLibraries";
import { refusedUrlText } from "../shared/refusedUrl";
import { obsCloseText, type ObsCloseContext } from "./failureText";

/** The protocol's "All" categories (bits 0 to 10) and the three high-volume bits the package wants. */
export const eventSubscriptions = 919551;
/** The same with the InputVolumeMeters bit, while a volume meter node listens. */
export const eventSubscriptionsWithMeters = eventSubscriptions | 65536;

export type RequestData = Record<string, unknown>;

export interface BatchRequest {
  requestType: string;
  requestData?: RequestData;
}

export interface BatchResult {
  requestType: string;
  requestStatus: { result: boolean; code: number; comment?: string };
  responseData?: RequestData;
}

/** A request OBS answered as failed: its status code and comment. */
export class ObsRequestError extends Error {
  constructor(
    readonly requestType: string,
    readonly code: number,
    readonly comment: string,
  ) {
    super(`OBS refused ${requestType} (code ${code}${comment ? `: ${comment}` : ""})`);
    this.name = "ObsRequestError";
  }
}

/** A call whose connection ended before OBS answered it. */
export class ObsConnectionClosedError extends Error {
  constructor(
    readonly code: number,
    readonly reason: string,
  ) {
    super(`OBS connection closed before the reply (code ${code}${reason ? `: ${reason}` : ""})`);
    this.name = "ObsConnectionClosedError";
  }
}

type Handler = (data: never) => void;

/** What nodes and the package context need of a connected client. */
export interface ObsClient {
  call(requestType: string, requestData?: RequestData): Promise<RequestData>;
  /**
   * The same request; `use` takes the response as soon as it arrives, and the call settles
   * with what it returns (or fails with what it throws). A caller that only reads the response
   * waits one promise turn less than with `call` and a `then`.
   */
  call<T>(requestType: string, requestData: RequestData | undefined, use: (response: RequestData) => T): Promise<T>;
  callBatch(requests: BatchRequest[]): Promise<BatchResult[]>;
  reidentify(eventSubscriptions: number): Promise<void>;
  on(event: string, handler: Handler): void;
  off(event: string, handler: Handler): void;
}

/** The client the package makes for each connection attempt. */
export interface ObsSocket extends ObsClient {
  connect(url: string, password: string | undefined, eventSubscriptions: number): Promise<void>;
  disconnect(): Promise<void>;
  /** Gives the "ConnectionOpened" notice to this client's listeners. */
  announceOpened(): void;
}

/**
 * The longest authentication salt or challenge a Hello may carry. OBS sends 32 random bytes in
 * Base64 (44 characters); hashing a text of many megabytes with the password holds the page for
 * seconds, so a Hello far past this fails the attempt instead.
 */
export const maxAuthTextLength = 1024;

export const oversizedHelloText = "OBS sent an authentication salt or challenge far larger than any real one";

type Hello = Parameters<OBSWebSocket["identify"]>[0];

function authFits(text: unknown): boolean {
  return typeof text === "string" && text.length <= maxAuthTextLength;
}

/** The body of a RequestResponse or RequestBatchResponse. */
interface Reply {
  requestId: string;
  requestStatus: { result: boolean; code: number; comment?: string };
  responseData?: RequestData;
  results: BatchResult[];
}

interface Waiting {
  /** The caller's value from the reply; a throw fails the call. */
  read(reply: Reply): unknown;
  resolve(value: unknown): void;
  reject(error: unknown): void;
}

type Incoming = { op?: number; d?: Record<string, unknown> } | null;

/** Handlers return this; nothing waits on them. */
const handled: Promise<void> = Promise.resolve();

/**
 * The library's client with the package's own request path. The library hands every reply
 * through several promise turns (an awaited decode, an awaited encode, a one-shot listener per
 * request); for a graph that sends requests one after another those turns cost more than the
 * work itself. Requests here are written at once, replies are parsed as they arrive and settle
 * their call directly, and a close fails every call still waiting. Connecting, identifying and
 * events stay the library's.
 */
class ObsProtocolSocket extends OBSWebSocket {
  private readonly waiting = new Map<string, Waiting>();
  private lastRequestId = 0;
  /** The current socket's WebSocket handshake was done: a failure after it is no refusal. */
  opened = false;

  /** Sends a Request (op 6) or RequestBatch (op 8); settles with what `read` makes of the reply. */
  request<T>(op: 6 | 8, body: Record<string, unknown>, read: (reply: Reply) => T): Promise<T> {
    const socket = this.socket;
    // The library's own wording for these.
    if (socket === undefined) return Promise.reject(new Error("Not connected"));
    if (!this.identified) return Promise.reject(new Error("Socket not identified"));
    const requestId = String(++this.lastRequestId);
    let text: string;
    try {
      text = JSON.stringify({ op, d: { requestId, ...body } });
    } catch (error) {
      return Promise.reject(error);
    }
    return new Promise<T>((resolve, reject) => {
      this.waiting.set(requestId, { read, resolve: resolve as (value: unknown) => void, reject });
      socket.send(text);
    });
  }

  /** The library's re-identify, failed like a request when the connection ends first. */
  override reidentify(data: Parameters<OBSWebSocket["reidentify"]>[0]): ReturnType<OBSWebSocket["reidentify"]> {
    const key = `reidentify ${++this.lastRequestId}`;
    return new Promise((resolve, reject) => {
      this.waiting.set(key, { read: () => undefined, resolve: () => undefined, reject });
      super.reidentify(data).then(
        (identified) => {
          if (this.waiting.delete(key)) resolve(identified);
        },
        (error: unknown) => {
          if (this.waiting.delete(key)) reject(error);
        },
      );
    });
  }

  protected override async identify(hello: Hello, ...rest: [string?, Parameters<OBSWebSocket["identify"]>[2]?]) {
    const auth = hello.authentication as { salt?: unknown; challenge?: unknown } | undefined;
    // A plain error: a socket error of the library (code -1) would read as a lost connection.
    if (auth !== undefined && !(authFits(auth.salt) && authFits(auth.challenge))) throw new Error(oversizedHelloText);
    return super.identify(hello, ...rest);
  }

  protected override onOpen(event: Event): void {
    this.opened = true;
    super.onOpen(event);
  }

  protected override onMessage(event: MessageEvent<string | Blob | ArrayBuffer>): Promise<void> {
    // As in the library, a message that does not parse, or whose handler throws, is dropped.
    try {
      const { op, d } = (JSON.parse(event.data as string) as Incoming) ?? {};
      if (op === undefined || d === undefined) return handled;
      if (op === 5) {
        (this.emit as (event: string, data: unknown) => boolean)(d.eventType as string, d.eventData);
      } else if (op === 7 || op === 9) {
        const reply = d as unknown as Reply;
        const waiting = this.waiting.get(reply.requestId);
        if (waiting === undefined) this.internalListeners.emit(`res:${reply.requestId}`, d);
        else {
          this.waiting.delete(reply.requestId);
          settle(waiting, reply);
        }
      } else this.internalListeners.emit(`op:${op}`, d);
    } catch {
      // Dropped, see above.
    }
    return handled;
  }

  protected override onClose(event: CloseEvent): void {
    const closed = new ObsConnectionClosedError(event.code, event.reason);
    const waiting = [...this.waiting.values()];
    this.waiting.clear();
    for (const call of waiting) call.reject(closed);
    super.onClose(event);
  }
}

function settle(waiting: Waiting, reply: Reply): void {
  let value: unknown;
  try {
    value = waiting.read(reply);
  } catch (error) {
    waiting.reject(error);
    return;
  }
  waiting.resolve(value);
}

/**
 * The words for a client's failure or loss notice: a socket's end (the library's error carries
 * its close code and reason) in plain words, any other error by its message.
 */
export function obsFailureText(error: unknown, at: ObsCloseContext): string | undefined {
  if (error instanceof OBSWebSocketError) return obsCloseText({ code: error.code, reason: error.message }, at);
  return error instanceof Error && error.message !== "" ? error.message : undefined;
}

export class ObsWebSocketClient implements ObsSocket {
  private readonly socket = new ObsProtocolSocket();

  async connect(url: string, password: string | undefined, subscriptions: number): Promise<void> {
    this.socket.opened = false;
    try {
      await this.socket.connect(url, password, { eventSubscriptions: subscriptions });
    } catch (error) {
      // Only the WebSocket constructor throws these here (the page's a DOMException named
      // SyntaxError or SecurityError): the URL was refused.
      if (error instanceof DOMException || error instanceof SyntaxError) throw new Error(refusedUrlText(error));
      throw new Error(obsFailureText(error, { url, opened: this.socket.opened, password: Boolean(password) }) ?? "OBS did not connect");
    }
  }

  disconnect(): Promise<void> {
    return this.socket.disconnect();
  }

  call(requestType: string, requestData?: RequestData): Promise<RequestData>;
  call<T>(requestType: string, requestData: RequestData | undefined, use: (response: RequestData) => T): Promise<T>;
  call(requestType: string, requestData?: RequestData, use?: (response: RequestData) => unknown): Promise<unknown> {
    return this.socket.request(6, { requestType, requestData }, ({ requestStatus, responseData }) => {
      if (!requestStatus.result) throw new ObsRequestError(requestType, requestStatus.code, requestStatus.comment ?? "");
      const response = responseData ?? {};
      return use === undefined ? response : use(response);
    });
  }

  callBatch(requests: BatchRequest[]): Promise<BatchResult[]> {
    return this.socket.request(8, { requests }, (reply) => reply.results);
  }

  async reidentify(subscriptions: number): Promise<void> {
    await this.socket.reidentify({ eventSubscriptions: subscriptions });
  }

  on(event: string, handler: Handler): void {
    (this.socket as unknown as { on(event: string, handler: Handler): void }).on(event, handler);
  }

  off(event: string, handler: Handler): void {
    (this.socket as unknown as { off(event: string, handler: Handler): void }).off(event, handler);
  }

  announceOpened(): void {
    this.socket.emit("ConnectionOpened");
  }
}
