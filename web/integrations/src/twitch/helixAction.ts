// The builder of the Helix action nodes: an "exec" node with the account property, whose run
// gets the account (or fails before anything is sent) and a caller bound to its credential.
import type { IOBuilder, Option, Package, RunContext } from "@kestrolune/engine";
import type { TwitchContext } from "./context";
import type { TwitchAccount } from "./records";
import { accountProperty, type TwitchResources } from "./resources";

export const noAccount = "No Twitch account available!";

type Query = Record<string, string | number | boolean>;

/** One Helix request of a node: method, path, the query and a JSON body; answers the parsed reply. */
export type HelixCall = (method: string, path: string, options?: { query?: Query; body?: unknown }) => Promise<unknown>;

export interface HelixRun<IO> {
  ctx: RunContext;
  io: IO;
  account: TwitchAccount;
  /** The account's user id, the broadcaster and moderator of most requests. */
  me: string;
  helix: HelixCall;
}

export interface HelixActionDefinition<IO> {
  name: string;
  createIO: (args: { io: IOBuilder; account: () => Option<TwitchAccount> }) => IO;
  run: (args: HelixRun<IO>) => void | Promise<void>;
}

export type HelixAction = <IO>(definition: HelixActionDefinition<IO>) => void;

/** The path with its query written in; the client sends the rest as the body. */
export function withQuery(path: string, query: Query | undefined): string {
  const entries = Object.entries(query ?? {});
  if (entries.length === 0) return path;
  return `${path}?${new URLSearchParams(entries.map(([k, v]) => [k, String(v)])).toString()}`;
}

export function helixActionBuilder(pkg: Package<TwitchContext>, resources: TwitchResources): HelixAction {
  const properties = accountProperty(resources);
  return (definition) => {
    pkg.createSchema({
      name: definition.name,
      type: "exec",
      properties,
      createIO: ({ io, ctx }) => definition.createIO({ io, account: () => ctx.getProperty(properties.account) }),
      run: async ({ ctx, io, properties: normalised }) => {
        const account = ctx.getProperty(normalised.account).toNullable();
        if (!account) throw new Error(noAccount);
        const helix: HelixCall = (method, path, options = {}) =>
          pkg.ctx.helixClient.call(
            `${method} ${withQuery(path, options.query)}`,
            account.credential,
            options.body === undefined ? {} : { body: JSON.stringify(options.body) },
          );
        await definition.run({ ctx, io, account, me: account.data.id, helix });
      },
    });
  };
}

/** The record of a reply: the first element of its `data` list. */
export function firstRecord<T = Record<string, unknown>>(reply: unknown): T | undefined {
  const data = (reply as { data?: unknown } | null | undefined)?.data;
  return Array.isArray(data) && data.length > 0 ? (data[0] as T) : undefined;
}

/** The record, or a failed run when the reply has none. */
export function requireRecord<T = Record<string, unknown>>(reply: unknown, missing = "Twitch's reply holds no record"): T {
  const record = firstRecord<T>(reply);
  if (record === undefined) throw new Error(missing);
  return record;
}
