// The package's state: one VTube Studio API client per URL, kept by URL in the keyed connections,
// their stored list with each URL's token, and the operations the panel and start-up use. An
// attempt that fails is left until "Connect"; a connection that drops after authenticating is
// reopened 5 seconds later, as VTube Studio's client does by itself, and shows disconnected
// until it is back.
import { readStoredRecord, storeSetting } from "@kestrolune/engine";
import { serviceUrl } from "@kestrolune/bridge";
import type { ReactiveMap } from "@solid-primitives/map";
import { connectStoredKeys } from "../shared/attemptQueue";
import { ApiClient } from "../shared/connection/clientLibraries";
import { createKeyedConnections, type ConnectionAttempt } from "../shared/connection/keyedConnections";
import { openPageSocket } from "../shared/connection/pageSocket";
import { reopenAfterDrop } from "../shared/connection/retryPolicy";
import { storageKey, storedInstancesSchema, type VTubeStudioInstance } from "./records";

/** What the client library needs of a socket; the page's WebSocket is one. */
export type VtsSocket = Pick<WebSocket, "readyState" | "close" | "send" | "addEventListener">;

export type OpenVtsSocket = (url: string) => VtsSocket;

export interface VTubeStudioContext {
  /** URL to where its connection stands; the client is the `ws` while there is one. */
  instances: ReactiveMap<string, VTubeStudioInstance>;
  /** Replaces any instance of the URL by a new connection. Without a token, the replaced instance's token is kept. */
  addInstance(url: string, token?: string | null): void;
  removeInstance(url: string): void;
}

export const pluginName = "Kestrolune";
export const pluginDeveloper = "Kestrolune Inc.";

/** How long after a drop the client comes back, as the library's own reconnect waits. */
export const reopenDelayMs = 5_000;

const messageOf = (error: unknown) => (error instanceof Error ? error.message : String(error));

export function createVTubeStudioContext(openSocket: OpenVtsSocket = openPageSocket, attemptLimit?: number): VTubeStudioContext {
  /** The token VTube Studio issued per URL, or null before it has issued one. */
  const passwords = new Map<string, string | null>();
  const save = () =>
    storeSetting(
      storageKey,
      [...instances.keys()].map((url) => ({ url, password: passwords.get(url) ?? null })),
    );

  function open(url: string, attempt: ConnectionAttempt): ApiClient {
    /** What the library last reported as failed (a request without an answer, a refused token). */
    let failure: string | undefined;
    let authenticated = false;
    let client: ApiClient | undefined;
    const webSocketFactory = (target: string) => {
      // A URL the page refuses throws out of the client's constructor, and so out of `open`.
      const socket = openSocket(serviceUrl(target));
      // Once open, the limit is done: allowing the plugin waits on the user in VTube Studio.
      socket.addEventListener("open", () => attempt.answered());
      // These listeners run before the library's own: stopping the client here keeps the
      // library from retrying by itself, so the only retry is the connection's own rule.
      const end = () => {
        void client?.disconnect();
        attempt.ended(authenticated ? undefined : failure);
      };
      socket.addEventListener("error", end);
      socket.addEventListener("close", end);
      return socket;
    };
    client = new ApiClient({
      url,
      pluginName,
      pluginDeveloper,
      authTokenGetter: () => (attempt.own() ? (passwords.get(url) ?? null) : null),
      authTokenSetter: async (issued) => {
        if (!attempt.own()) return;
        passwords.set(url, issued);
        save();
      },
      webSocketFactory: webSocketFactory as ConstructorParameters<typeof ApiClient>[0]["webSocketFactory"],
    });
    client.on("connect", () => {
      authenticated = true;
      attempt.connected();
    });
    client.on("error", (error: unknown) => (failure = messageOf(error)));
    return client;
  }

  const connections = createKeyedConnections<string, ApiClient>({
    open,
    close: (client) => void client.disconnect(),
    retry: reopenAfterDrop(reopenDelayMs),
    // The instance shows disconnected while VTube Studio is away, and connected once it is back.
    quietRetries: true,
    limitMs: attemptLimit,
  });
  const instances = connections.states;

  function removeInstance(url: string): void {
    if (!instances.has(url)) return;
    connections.remove(url);
    passwords.delete(url);
    save();
  }

  function addInstance(url: string, token?: string | null): void {
    const password = token !== undefined ? token : (passwords.get(url) ?? null);
    removeInstance(url);
    passwords.set(url, password);
    void connections.connect(url);
    save();
  }

  // Start-up lists every stored instance and connects the first ones, a few at a time; an
  // attempt gives up its turn once VTube Studio answers, as allowing the plugin waits on the user.
  const stored = readStoredRecord(storageKey, storedInstancesSchema, () => []);
  for (const { url, password } of stored) passwords.set(url, password);
  connectStoredKeys(
    connections,
    stored.map(({ url }) => url),
  );

  return { instances, addInstance, removeInstance };
}
