// Request nodes for OBS itself and its configuration: version, stats, hotkeys, scene
// collections, profiles, video and stream service settings.
import type { RequestDefinition } from "../requestNode";
import { int, jsonIn, jsonOut, str, strs, type PinDefinition } from "../requestPins";

const named = (make: (id: string, extra: { name: string }) => PinDefinition) => (pairs: [id: string, name: string][]) =>
  pairs.map(([id, name]) => make(id, { name }));

export const generalRequests: RequestDefinition[] = [
  {
    name: "Get OBS Version",
    request: "GetVersion",
    outputs: [
      str("obsVersion", { name: "OBS Version" }),
      str("obsWebSocketVersion", { name: "OBS WS Version" }),
      int("rpcVersion", { name: "RPC Version" }),
      str("platform", { name: "Platform" }),
      strs("supportedImageFormats", { name: "Supported Image Formats" }),
      strs("availableRequests", { name: "Available Requests" }),
      str("platformDescription", { name: "Platform Description" }),
    ],
  },
  {
    name: "Get OBS Stats",
    request: "GetStats",
    outputs: named(int)([
      ["cpuUsage", "CPU Usage"],
      ["memoryUsage", "Memory Usage"],
      ["availableDiskSpace", "Available Disk Space"],
      ["activeFps", "Active FPS"],
      ["averageFrameRenderTime", "Avg Frame Render Time"],
      ["renderSkippedFrames", "Render Skipped Frames"],
      ["renderTotalFrames", "Render Total Frames"],
      ["outputSkippedFrames", "Output Skipped Frames"],
      ["outputTotalFrames", "Output Total Frames"],
      ["webSocketSessionIncomingMessages", "Incoming Messages"],
      ["webSocketSessionOutgoingMessages", "Outgoing Messaes"],
    ]),
  },
  { name: "Get Hotkey list", request: "GetHotkeyList", outputs: [strs("hotkeys")] },
  { name: "Trigger Hotkey By Name", request: "TriggerHotkeyByName", inputs: [str("hotkeyName")] },
  {
    name: "Trigger Hotkey By Key Sequence",
    request: "TriggerHotkeyByKeySequence",
    inputs: [str("keyId", { name: "Key ID" }), jsonIn("keyModifiers")],
  },
  {
    name: "Get Scene Collection List",
    request: "GetSceneCollectionList",
    outputs: [str("currentSceneCollectionName", { name: "Scene Collection Name" }), strs("sceneCollections")],
  },
  { name: "Set Current Scene Collection", request: "SetCurrentSceneCollection", inputs: [str("sceneCollectionName", "scene collections")] },
  { name: "Create Scene Collection", request: "CreateSceneCollection", inputs: [str("sceneCollectionName")] },
  { name: "Get Profile list", request: "GetProfileList", outputs: [str("currentProfileName", { name: "Profile Name" }), strs("profiles")] },
  { name: "Set Current Profile", request: "SetCurrentProfile", inputs: [str("profileName")] },
  { name: "Create Profile", request: "CreateProfile", inputs: [str("profileName")] },
  { name: "Remove Profile", request: "RemoveProfile", inputs: [str("profileName")] },
  {
    name: "Get Profile Parameter",
    request: "GetProfileParameter",
    inputs: [str("parameterCategory", { name: "Catagory" }), str("parameterName", { name: "Name" })],
    outputs: [str("parameterValue", { name: "Value" }), str("defaultParameterValue", { name: "Default Value" })],
  },
  {
    name: "Set Profile Parameter",
    request: "SetProfileParameter",
    inputs: [
      str("parameterCategory", { name: "Catagory" }),
      str("parameterName", { name: "Name" }),
      str("parameterValue", { name: "Value" }),
    ],
  },
  {
    name: "Get Video Settings",
    request: "GetVideoSettings",
    outputs: named(int)([
      ["fpsNumerator", "FPS Numerator"],
      ["fpsDenominator", "FPS Denominator"],
      ["baseWidth", "Base Width"],
      ["baseHeight", "Base Height"],
      ["outputWidth", "Output Width"],
      ["outputHeight", "Output Height"],
    ]),
  },
  {
    name: "Set Video Settings",
    request: "SetVideoSettings",
    inputs: [
      int("fpsNumerator", { name: "FPS Numberator" }),
      int("fpsDenominator", { name: "FPS Denominator" }),
      int("baseWidth"),
      int("baseHeight"),
      int("outputWidth"),
      int("outputHeight"),
    ],
  },
  {
    name: "Get Stream Service Settings",
    request: "GetStreamServiceSettings",
    outputs: [str("streamServiceType"), jsonOut("streamServiceSettings")],
  },
  {
    name: "Set Stream Service Settings",
    request: "SetStreamServiceSettings",
    inputs: [str("streamServiceType"), jsonIn("streamServiceSettings")],
  },
  { name: "Get Record Directory", request: "GetRecordDirectory", outputs: [str("recordDirectory")] },
];
