// The waits between a chat client's connection attempts: the first after a session that held was
// lost is the shortest; each attempt that fails (refused, never logged in, or dropped soon after
// its login) waits longer.
import type { GrowingDelay } from "../shared/connection/retryPolicy";

export const chatBackoffPolicy: GrowingDelay = { firstMs: 1_000, factor: 1.5, maxMs: 30_000 };
