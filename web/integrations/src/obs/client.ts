// The package's client for the OBS WebSocket protocol: the library's JSON build behind a small
// untyped surface (nodes name their requests by text), with every call settled when its
// connection ends. The library itself drops the listeners a pending call waits on when the
// socket closes, so without this a request in flight at that moment would never settle.
import { OBSWebSocket, OBSWebSocketError } from "../shared/connection/clientLibraries";
import { refusedUrlText } from "../shared/refusedUrl";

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

/** The library's client, refusing a Hello whose authentication texts no real server would send. */
class BoundedHelloSocket extends OBSWebSocket {
  protected override async identify(hello: Hello, ...rest: [string?, Parameters<OBSWebSocket["identify"]>[2]?]) {
    const auth = hello.authentication as { salt?: unknown; challenge?: unknown } | undefined;
    if (auth !== undefined && !(authFits(auth.salt) && authFits(auth.challenge))) throw new OBSWebSocketError(-1, oversizedHelloText);
    return super.identify(hello, ...rest);
  }
}

function closeDetails(error: unknown): ObsConnectionClosedError {
  if (error instanceof OBSWebSocketError) return new ObsConnectionClosedError(error.code, error.message);
  return new ObsConnectionClosedError(-1, "");
}

export class ObsWebSocketClient implements ObsSocket {
  private readonly socket = new BoundedHelloSocket();
  /** Rejecters of the calls waiting for a reply. */
  private readonly pending = new Set<(error: Error) => void>();

  constructor() {
    this.socket.on("ConnectionClosed", (error) => {
      const closed = closeDetails(error);
      for (const reject of [...this.pending]) reject(closed);
      this.pending.clear();
    });
  }

  async connect(url: string, password: string | undefined, subscriptions: number): Promise<void> {
    try {
      await this.socket.connect(url, password, { eventSubscriptions: subscriptions });
    } catch (error) {
      // Only the WebSocket constructor throws these here (the page's a DOMException named
      // SyntaxError or SecurityError): the URL was refused.
      if (error instanceof DOMException || error instanceof SyntaxError) throw new Error(refusedUrlText(error));
      throw error;
    }
  }

  disconnect(): Promise<void> {
    return this.socket.disconnect();
  }

  call(requestType: string, requestData?: RequestData): Promise<RequestData> {
    const call = this.socket.call as (type: string, data?: RequestData) => Promise<RequestData | undefined>;
    return this.settled(call.call(this.socket, requestType, requestData)).then(
      (data) => data ?? {},
      (error: unknown) => {
        if (error instanceof OBSWebSocketError && !(error instanceof ObsConnectionClosedError)) {
          throw new ObsRequestError(requestType, error.code, error.message);
        }
        throw error;
      },
    );
  }

  callBatch(requests: BatchRequest[]): Promise<BatchResult[]> {
    const callBatch = this.socket.callBatch as (requests: BatchRequest[]) => Promise<BatchResult[]>;
    return this.settled(callBatch.call(this.socket, requests));
  }

  async reidentify(subscriptions: number): Promise<void> {
    await this.settled(this.socket.reidentify({ eventSubscriptions: subscriptions }));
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

  /** The work's outcome, or a rejection when the connection ends first. */
  private settled<T>(work: Promise<T>): Promise<T> {
    return new Promise<T>((resolve, reject) => {
      this.pending.add(reject);
      work.then(resolve, reject).finally(() => this.pending.delete(reject));
    });
  }
}
