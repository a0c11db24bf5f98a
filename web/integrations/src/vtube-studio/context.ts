// The package's state: one VTube Studio API client per URL, their stored list, and the
// operations the panel and start-up use.
import { readStoredRecord, storeSetting } from "@kestrolune/engine";
import { ReactiveMap } from "@solid-primitives/map";
import { ApiClient } from "../shared/connection/clientLibraries";
import { openPageSocket } from "../shared/connection/pageSocket";
import { serviceUrl } from "@kestrolune/bridge";
import { attemptDeadline, attemptLimitMs } from "../shared/attemptLimit";
import { refusedUrlText } from "../shared/refusedUrl";
import { storageKey, storedInstancesSchema, type VTubeStudioInstance } from "./records";

/** What the client library needs of a socket; the page's WebSocket is one. */
export type VtsSocket = Pick<WebSocket, "readyState" | "close" | "send" | "addEventListener">;

export type OpenVtsSocket = (url: string) => VtsSocket;

export interface VTubeStudioContext {
  instances: ReactiveMap<string, VTubeStudioInstance>;
  /** Replaces any instance of the URL by a new connection. Without a token, the replaced instance's token is kept. */
  addInstance(url: string, token?: string | null): void;
  removeInstance(url: string): void;
}

export const pluginName = "Kestrolune";
export const pluginDeveloper = "Kestrolune Inc.";

/** A socket that never opens: what the client gets when the page refuses the URL. */
const refusedSocket: VtsSocket = {
  readyState: 3,
  close: () => undefined,
  send: () => undefined,
  addEventListener: () => undefined,
};

export function createVTubeStudioContext(openSocket: OpenVtsSocket = openPageSocket, attemptLimit = attemptLimitMs): VTubeStudioContext {
  const instances = new ReactiveMap<string, VTubeStudioInstance>();
  const save = () =>
    storeSetting(
      storageKey,
      [...instances].map(([url, instance]) => ({ url, password: instance.password })),
    );

  function removeInstance(url: string): void {
    const instance = instances.get(url);
    if (instance === undefined) return;
    void instance.client.disconnect();
    instances.delete(url);
    save();
  }

  function addInstance(url: string, token?: string | null): void {
    const password = token !== undefined ? token : (instances.get(url)?.password ?? null);
    removeInstance(url);

    let client: ApiClient | undefined;
    let refused: string | undefined;
    /** What the library last reported as failed (a request without an answer, a refused token). */
    let failure: string | undefined;
    // Every handler below acts only while the map entry is still this client's: a replaced
    // or removed client's late events leave the new entry alone.
    const own = () => client !== undefined && instances.get(url)?.client === client;
    const update = (change: Partial<VTubeStudioInstance>) => {
      const current = instances.get(url);
      if (!own() || current === undefined) return;
      instances.set(url, { ...current, ...change });
      save();
    };

    const webSocketFactory = (target: string) => {
      // The library's 5-second retry runs even when the client was told to disconnect during
      // the wait: a replaced or removed client gets a socket that never opens.
      if (client !== undefined && !own()) return refusedSocket;
      let socket: VtsSocket;
      try {
        socket = openSocket(serviceUrl(target));
      } catch (error) {
        refused = refusedUrlText(error);
        // At start the entry does not exist yet (addInstance marks it below); on a later retry it does.
        update({ state: "disconnected", reason: refused });
        void client?.disconnect();
        return refusedSocket;
      }
      // A failed attempt stops here instead of retrying; "Connect" starts again. It fails when
      // VTube Studio is not running, when the socket does not open within the limit, and when
      // the socket closes before the client has connected (the library closes it when the API
      // state or the authentication goes unanswered or is refused).
      let stopped = false;
      const stop = (reason?: string) => {
        // The first reason stands: the close that the stop itself causes adds nothing.
        if (stopped) return;
        stopped = true;
        deadline.clear();
        update({ state: "disconnected", reason });
        void client?.disconnect();
      };
      const deadline = attemptDeadline((error) => stop(error.message), attemptLimit);
      socket.addEventListener("open", () => deadline.clear());
      socket.addEventListener("error", () => stop());
      // These listeners run before the library's own, which clears its connected flag.
      socket.addEventListener("close", () => {
        if (!client?.isConnected) stop(failure);
      });
      return socket;
    };

    client = new ApiClient({
      url,
      pluginName,
      pluginDeveloper,
      authTokenGetter: () => (own() ? (instances.get(url)?.password ?? null) : null),
      authTokenSetter: async (issued) => update({ password: issued }),
      webSocketFactory: webSocketFactory as ConstructorParameters<typeof ApiClient>[0]["webSocketFactory"],
    });
    client.on("connect", () => update({ state: "connected", reason: undefined }));
    client.on("error", (error: unknown) => (failure = error instanceof Error ? error.message : String(error)));
    client.on("disconnect", () => update({ state: "disconnected" }));

    instances.set(url, { password, state: refused === undefined ? "connecting" : "disconnected", client, reason: refused });
    save();
    if (refused !== undefined) void client.disconnect();
  }

  for (const { url, password } of readStoredRecord(storageKey, storedInstancesSchema, () => [])) addInstance(url, password);

  return { instances, addInstance, removeInstance };
}
