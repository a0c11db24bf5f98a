// The package's client for the OBS WebSocket protocol: the library's JSON build behind a small
// untyped surface (nodes name their requests by text), with every call settled when its
// connection ends. The library itself drops the listeners a pending call waits on when the
// socket closes, so without this a request in flight at that moment would never settle.
import OBSWebSocket, { OBSWebSocketError } from "obs-websocket-js/json";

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

function closeDetails(error: unknown): ObsConnectionClosedError {
  if (error instanceof OBSWebSocketError) return new ObsConnectionClosedError(error.code, error.message);
  return new ObsConnectionClosedError(-1, "");
}

export class ObsWebSocketClient implements ObsSocket {
  private readonly socket = new OBSWebSocket();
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
    await this.socket.connect(url, password, { eventSubscriptions: subscriptions });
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
