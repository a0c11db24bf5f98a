// The waits between a chat client's connection attempts: the first after a good session was
// lost is the shortest; each attempt that fails (refused, or never logged in) waits longer.
import type { GrowingDelay } from "../shared/connection/retryPolicy";

export const chatBackoffPolicy: GrowingDelay = { firstMs: 1_000, factor: 1.5, maxMs: 30_000 };
