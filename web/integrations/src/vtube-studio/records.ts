// The stored instance list and the instance record.
import type { ApiClient } from "vtubestudio";
import { z } from "zod";
import type { ConnectionState } from "@kestrolune/ui";

export const storageKey = "vtube-studio-instances";

export const storedInstancesSchema = z.array(z.object({ url: z.string(), password: z.string().nullable() }));

/** One connection, by URL. Records are replaced whole on every change, so the map's readers follow them. */
export interface VTubeStudioInstance {
  /** The token VTube Studio issued to this plugin, or null before it has issued one. */
  password: string | null;
  state: ConnectionState;
  client: ApiClient;
  /** Why the page could not open the URL, when it could not. */
  reason?: string;
}
