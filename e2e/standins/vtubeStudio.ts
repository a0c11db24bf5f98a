// VTube Studio's public plugin API: JSON messages over one WebSocket ("/"), each answered under
// its request id with "<Type>Response" or "APIError". A plugin authenticates with a token that
// VTube Studio issues once the user allows it; the stand-in's user allows at once unless told
// to wait (`holdTokenRequests`) or to refuse (`refuseTokens`).
import type { Server } from "node:http";
import type { WebSocket } from "ws";
import { sendEmpty, startHttpStandin } from "./http";
import { anyPath, serveWebSockets } from "./webSocket";

export interface VtsModel {
  modelLoaded: boolean;
  modelName: string;
  modelID: string;
  vtsModelName: string;
  vtsModelIconName: string;
}

export interface VtsExpression {
  name: string;
  file: string;
  active: boolean;
}

export interface VtsHotkey {
  name: string;
  type: string;
  description: string;
  file: string;
  hotkeyID: string;
  keyCombination: string[];
  onScreenButtonID: number;
}

export interface VtsRequest {
  messageType: string;
  requestID: string;
  data: Record<string, unknown>;
}

export interface VtsSession {
  socket: WebSocket;
  received: VtsRequest[];
  authenticated: boolean;
  closed: boolean;
}

export interface VtubeStudioStandin {
  server: Server;
  port: number;
  /** "ws://127.0.0.1:PORT" */
  url: string;
  sessions: VtsSession[];
  /** Tokens issued so far; each is valid for the plugin it was issued to. */
  issuedTokens: string[];
  /** Every AuthenticationTokenRequest ("allow this plugin?") asked, with the plugin it named. */
  tokenRequests: { pluginName: string; pluginDeveloper: string }[];
  /** Token requests wait here until `allowPending` answers them. */
  holdTokenRequests: boolean;
  /** Token requests are answered with the user's refusal. */
  refuseTokens: boolean;
  /** Issues tokens for every waiting request. */
  allowPending(): void;
  models: VtsModel[];
  expressions: VtsExpression[];
  hotkeys: VtsHotkey[];
  /** Every request of the six kinds the package sends, in order, with its data. */
  calls: VtsRequest[];
  /** Closes every session (VTube Studio quits): new sessions are still accepted. */
  dropSessions(): void;
  close(): Promise<void>;
}

const reply = (socket: WebSocket, request: VtsRequest, messageType: string, data: unknown) =>
  socket.send(
    JSON.stringify({
      apiName: "VTubeStudioPublicAPI",
      apiVersion: "1.0",
      timestamp: Date.now(),
      requestID: request.requestID,
      messageType,
      data,
    }),
  );

const apiError = (socket: WebSocket, request: VtsRequest, errorID: number, message: string) =>
  reply(socket, request, "APIError", { errorID, message });

export async function startVtubeStudio(): Promise<VtubeStudioStandin> {
  let self!: VtubeStudioStandin;
  let issued = 0;
  const waiting: (() => void)[] = [];
  // Plain HTTP gets "426 Upgrade Required", as from VTube Studio.
  const http = await startHttpStandin((_request, response) => sendEmpty(response, 426));

  const issue = (session: VtsSession, request: VtsRequest) => {
    if (session.closed) return;
    if (self.refuseTokens) return apiError(session.socket, request, 53, "User has denied API access for your plugin.");
    const token = `vts-token-${++issued}`;
    self.issuedTokens.push(token);
    reply(session.socket, request, "AuthenticationTokenResponse", { authenticationToken: token });
  };

  const handle = (session: VtsSession, request: VtsRequest) => {
    const { socket } = session;
    const type = request.messageType.replace(/Request$/, "");
    const data = request.data ?? {};
    if (type === "APIState") {
      return reply(socket, request, "APIStateResponse", {
        active: true,
        vTubeStudioVersion: "1.28.0",
        currentSessionAuthenticated: session.authenticated,
      });
    }
    if (type === "AuthenticationToken") {
      self.tokenRequests.push({ pluginName: String(data.pluginName), pluginDeveloper: String(data.pluginDeveloper) });
      if (self.holdTokenRequests) waiting.push(() => issue(session, request));
      else issue(session, request);
      return;
    }
    if (type === "Authentication") {
      session.authenticated = self.issuedTokens.includes(String(data.authenticationToken));
      return reply(socket, request, "AuthenticationResponse", {
        authenticated: session.authenticated,
        reason: session.authenticated ? "Token valid. The plugin is authenticated for the duration of this session." : "Token invalid.",
      });
    }
    if (!session.authenticated) return apiError(socket, request, 8, "Plugin must be authenticated first.");
    self.calls.push(request);
    switch (type) {
      case "AvailableModels":
        return reply(socket, request, "AvailableModelsResponse", { numberOfModels: self.models.length, availableModels: self.models });
      case "ModelLoad": {
        const found = self.models.find((m) => m.modelID === data.modelID);
        if (!found) return apiError(socket, request, 153, "No model with this ID found.");
        for (const model of self.models) model.modelLoaded = model === found;
        return reply(socket, request, "ModelLoadResponse", { modelID: found.modelID });
      }
      case "ExpressionState":
        return reply(socket, request, "ExpressionStateResponse", {
          modelLoaded: true,
          modelName: "Model",
          modelID: "m1",
          expressions: self.expressions.map((e) => ({
            ...e,
            deactivateWhenKeyIsLetGo: false,
            autoDeactivateAfterSeconds: false,
            secondsRemaining: 0,
            usedInHotkeys: [],
            parameters: [],
          })),
        });
      case "ExpressionActivation": {
        const found = self.expressions.find((e) => e.file === data.expressionFile);
        if (!found) return apiError(socket, request, 451, "No expression with this file name found.");
        found.active = data.active === true;
        return reply(socket, request, "ExpressionActivationResponse", {});
      }
      case "HotkeysInCurrentModel":
        return reply(socket, request, "HotkeysInCurrentModelResponse", {
          modelLoaded: true,
          modelName: "Model",
          modelID: "m1",
          availableHotkeys: self.hotkeys,
        });
      case "HotkeyTrigger": {
        const found = self.hotkeys.find((h) => h.hotkeyID === data.hotkeyID || h.name === data.hotkeyID);
        if (!found) return apiError(socket, request, 202, "No hotkey with this ID found.");
        return reply(socket, request, "HotkeyTriggerResponse", { hotkeyID: found.hotkeyID });
      }
      default:
        return apiError(socket, request, 2, "The request type is not known.");
    }
  };

  const sockets = serveWebSockets(http, anyPath, (socket) => {
    const session: VtsSession = { socket, received: [], authenticated: false, closed: false };
    self.sessions.push(session);
    socket.on("close", () => (session.closed = true));
    socket.on("message", (text) => {
      let request: VtsRequest;
      try {
        request = JSON.parse(String(text)) as VtsRequest;
      } catch {
        return;
      }
      session.received.push(request);
      handle(session, request);
    });
  });

  self = {
    server: http.server,
    port: http.port,
    url: `ws://127.0.0.1:${http.port}`,
    sessions: [],
    issuedTokens: [],
    tokenRequests: [],
    holdTokenRequests: false,
    refuseTokens: false,
    allowPending: () => waiting.splice(0).forEach((answer) => answer()),
    models: [
      { modelLoaded: true, modelName: "Akari", modelID: "m1", vtsModelName: "Akari.vtube.json", vtsModelIconName: "akari.png" },
      { modelLoaded: false, modelName: "Hiyori", modelID: "m2", vtsModelName: "Hiyori.vtube.json", vtsModelIconName: "" },
    ],
    expressions: [
      { name: "Smile", file: "smile.exp3.json", active: false },
      { name: "Angry", file: "angry.exp3.json", active: true },
    ],
    hotkeys: [
      {
        name: "Wave",
        type: "TriggerAnimation",
        description: "Plays an animation",
        file: "wave.motion3.json",
        hotkeyID: "h1",
        keyCombination: [],
        onScreenButtonID: -1,
      },
      {
        name: "",
        type: "ToggleExpression",
        description: "Toggles an expression",
        file: "smile.exp3.json",
        hotkeyID: "h2",
        keyCombination: [],
        onScreenButtonID: -1,
      },
    ],
    calls: [],
    dropSessions: () => {
      for (const client of sockets.clients) client.terminate();
    },
    close: sockets.close,
  };
  return self;
}

/** The endpoint file's entry that sends the form's default URL to this stand-in. */
export function vtubeStudioEndpoints(vts: VtubeStudioStandin): Record<string, string> {
  return { "ws://localhost:8001": vts.url };
}
