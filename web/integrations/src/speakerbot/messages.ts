// SpeakerBot's WebSocket requests. Each is compact JSON with its keys in this order and carries
// the application's request id.
export const requestId = "Kestrolune";

export const speakerBotMessages = {
  speak: (voice: string, message: string) => JSON.stringify({ voice, message, id: requestId, request: "Speak" }),
  stop: () => JSON.stringify({ id: requestId, request: "Stop" }),
  toggleTts: (enabled: boolean) => JSON.stringify({ id: requestId, request: enabled ? "Enable" : "Disable" }),
  toggleEvents: (on: boolean) => JSON.stringify({ id: requestId, request: "Events", state: on ? "on" : "off" }),
  toggleQueue: (paused: boolean) => JSON.stringify({ id: requestId, request: paused ? "Pause" : "Resume" }),
  clearQueue: () => JSON.stringify({ id: requestId, request: "Clear" }),
};
