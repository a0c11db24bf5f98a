// The package's five event nodes. Every output falls back to "" or 0 when its field is absent.
import { types, type Package } from "@kestrolune/engine";
import type { StreamlabsContext } from "./context";

type Kind = "string" | "float" | "int";

interface EventNode {
  name: string;
  event: string;
  /** Output id, display name, type, and the event field it reads (the id when not given). */
  outputs: [id: string, name: string, kind: Kind, field?: string][];
}

export const streamlabsEventNodes: EventNode[] = [
  {
    name: "Youtube Membership",
    event: "subscription",
    outputs: [
      ["name", "Name", "string"],
      ["months", "Months", "float"],
      ["message", "Message", "string"],
      ["membershipLevelName", "Membership Level Name", "string"],
    ],
  },
  {
    name: "Youtube Membership Giftee",
    event: "membershipGift",
    outputs: [
      ["name", "Name", "string"],
      ["membershipLevelName", "Membership Level Name", "string"],
      ["membershipGiftId", "Membership Gift ID", "string", "youtubeMembershipGiftId"],
    ],
  },
  {
    name: "Youtube Membership Gifter",
    event: "membershipGiftStart",
    outputs: [
      ["name", "Name", "string"],
      ["giftMembershipsLevelName", "Membership Level Name", "string"],
      ["giftMembershipsCount", "Membership Count", "int"],
      ["membershipMessageId", "Membership Gift ID", "string"],
    ],
  },
  {
    name: "Streamlabs Donation",
    event: "donation",
    outputs: [
      ["name", "Name", "string"],
      ["amount", "Amount", "float"],
      ["formattedAmount", "Formatted Amount", "string"],
      ["message", "Message", "string"],
      ["currency", "Currency", "string"],
      ["from", "From", "string"],
    ],
  },
  {
    name: "Youtube Superchat",
    event: "superchat",
    outputs: [
      ["name", "Name", "string"],
      ["currency", "Currency", "string"],
      ["displayString", "Display String", "string"],
      ["amount", "Amount", "string"],
      ["comment", "Comment", "string"],
    ],
  },
];

const pinTypes = { string: types.string, float: types.float, int: types.int };

/** The output's value: the field as it came, else the type's empty value; an int output gets a whole number. */
function outputValue(kind: Kind, value: unknown): string | number {
  if (kind === "string") return typeof value === "string" ? value : "";
  const number = typeof value === "number" && Number.isFinite(value) ? value : 0;
  return kind === "int" ? Math.trunc(number) : number;
}

export function registerStreamlabsNodes(pkg: Package<StreamlabsContext>): void {
  for (const node of streamlabsEventNodes) {
    pkg.createEventSchema({
      name: node.name,
      event: node.event,
      createIO: ({ io }) => ({
        exec: io.execOutput({ id: "exec" }),
        outputs: node.outputs.map(([id, name, kind, field]) => ({
          pin: io.dataOutput({ id, name, type: pinTypes[kind] }),
          kind,
          field: field ?? id,
        })),
      }),
      run: ({ ctx, io, data }) => {
        const fields = (data ?? {}) as Record<string, unknown>;
        for (const { pin, kind, field } of io.outputs) ctx.setOutput(pin, outputValue(kind, fields[field]) as never);
        return ctx.exec(io.exec);
      },
    });
  }
}
