import { afterEach, describe, expect, it, vi } from "vitest";
import { WebSocket as NodeWebSocket } from "ws";
import { createRoot, type Accessor } from "solid-js";
import { Some } from "@kestrolune/engine";
import { keepSocketOnUrl, type WsState } from "../../src/shared/urlSocket";
import { startSilentTcpPeer, type SilentPeer } from "../../../../e2e/standins/silentPeers";

// The socket GoXLR and SpeakerBot keep on their stored URL, against a peer that takes the TCP
// connection and never completes the WebSocket handshake.
let peer: SilentPeer | undefined;
afterEach(async () => {
  await peer?.close();
});

describe("a socket kept on a URL", () => {
  it("ends an opening the peer never answers at its time limit, with the reason", async () => {
    peer = await startSilentTcpPeer();
    const limitMs = 300;
    let state: Accessor<WsState> = () => ({ type: "disconnected" });
    const dispose = createRoot((dispose) => {
      state = keepSocketOnUrl({
        url: () => Some(peer!.url),
        limitMs,
        open: (url) => new NodeWebSocket(url).on("error", () => undefined) as unknown as WebSocket,
      });
      return dispose;
    });
    try {
      await vi.waitUntil(() => peer!.accepted() === 1);
      expect(state().type).toBe("connecting");
      await vi.waitUntil(() => state().type === "disconnected");
      expect(state()).toEqual({ type: "disconnected", reason: "No answer within 0.3 s" });
    } finally {
      dispose();
    }
  });
});
