// Request nodes for media inputs and OBS's user interface.
import type { RequestDefinition } from "../requestNode";
import { bool, int, str } from "../requestPins";

const inputName = str("inputName", "inputs");

/** Stored projects link this output by its id, which ends in a tab. */
const mediaStateId = "mediaState\t";

export const mediaRequests: RequestDefinition[] = [
  {
    name: "Get Media Input Status",
    request: "GetMediaInputStatus",
    inputs: [inputName],
    call: async (client, data) => {
      const status = await client.call("GetMediaInputStatus", data);
      return { ...status, [mediaStateId]: status.mediaState };
    },
    outputs: [str(mediaStateId), int("mediaDuration"), int("mediaCursor")],
  },
  { name: "Set Media Input Cursor", request: "SetMediaInputCursor", inputs: [inputName, int("mediaCursor")] },
  { name: "Offset Media Input Cursor", request: "OffsetMediaInputCursor", inputs: [inputName, int("mediaCursorOffset")] },
  { name: "Trigger Media Input Action", request: "TriggerMediaInputAction", inputs: [inputName, str("mediaAction")] },
  { name: "Get Studio Mode Enabled", request: "GetStudioModeEnabled", outputs: [bool("studioModeEnabled")] },
  { name: "Set Studio Mode Enabled", request: "SetStudioModeEnabled", inputs: [bool("studioModeEnabled")] },
  { name: "Open Input Properties Dialogue", request: "OpenInputPropertiesDialog", inputs: [inputName] },
  { name: "Open Input Filters Dialogue", request: "OpenInputFiltersDialog", inputs: [inputName] },
  { name: "Open Input Interact Dialogue", request: "OpenInputInteractDialog", inputs: [inputName] },
];
