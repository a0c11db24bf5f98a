// The stored instance list and the instance record.
import type { ApiClient } from "vtubestudio";
import { z } from "zod";
import type { ConnectionState } from "../shared/connection/keyedConnections";

export const storageKey = "vtube-studio-instances";

export const storedInstancesSchema = z.array(z.object({ url: z.string(), password: z.string().nullable() }));

/** One connection, by URL: where it stands, with its client (`ws`) while it has one. */
export type VTubeStudioInstance = ConnectionState<ApiClient>;
