import { z } from "zod";
import { typeRefSchema, type TypeRef } from "../types/typeRef";
import type { JsonValue } from "../types/json";
import { maxIdCounter } from "../util/idCounter";

/** An id written as a number or as a string of decimal digits; either way an integer. */
export const intIdSchema = z
  .union([z.number(), z.string().regex(/^\d+$/, "Expected an integer id").transform(Number)])
  .refine(Number.isInteger, "Expected an integer id");

/** An id counter: past 2^53 − 1 its ids would no longer be distinct numbers. */
const counter = (field: string) => z.number().max(maxIdCounter, `${field} is above 2^53 − 1`);

const point = z.object({ x: z.number(), y: z.number() }).transform(({ x, y }) => ({ x, y }));
/** A point or size written as {x, y} or [x, y]; read as {x, y}. */
export const xySchema = z.union([z.tuple([z.number(), z.number()]).transform(([x, y]) => ({ x, y })), point]);

/**
 * A JSON object whose members may hold anything, taken as it is rather than copied member by
 * member: a node's stored defaults are read many thousand times in a large file.
 */
const anyObject = z.custom<Record<string, unknown>>(
  (value) => typeof value === "object" && value !== null && !Array.isArray(value),
  "Expected an object",
);

const defaultMarkerRecord = z.object({ default: z.literal(true) }).transform(() => ({ default: true as const }));

export const serializedNodeSchema = z.object({
  id: z.number(),
  name: z.string(),
  position: xySchema,
  schema: z.object({ package: z.string(), id: z.string() }),
  defaultValues: anyObject,
  // Booleans too: a Bool value property is written as held and must read back.
  properties: z.record(z.string(), z.union([z.string(), z.number(), z.boolean(), defaultMarkerRecord])).default({}),
  foldPins: z.boolean().default(false),
});

export const serializedCommentBoxSchema = z.object({
  id: z.number().optional(),
  position: xySchema,
  size: xySchema,
  text: z.string(),
  tint: z.string().default("#FFF"),
});

export const serializedConnectionSchema = z.object({
  from: z.object({ node: intIdSchema, output: z.string() }),
  to: z.object({ node: intIdSchema, input: z.string() }),
});

export const serializedVariableSchema = z.object({
  id: z.number(),
  name: z.string(),
  // Always written; a file written without it holds nothing there.
  value: z.unknown().default(null),
  type: typeRefSchema,
});

export const serializedGraphSchema = z.object({
  id: intIdSchema,
  name: z.string(),
  nodeIdCounter: counter("nodeIdCounter"),
  nodes: z.record(z.string(), serializedNodeSchema).superRefine((nodes, ctx) => {
    for (const [key, node] of Object.entries(nodes)) {
      if (key !== String(node.id)) ctx.addIssue({ code: "custom", message: `Node key ${key} differs from its id ${node.id}`, path: [key] });
    }
  }),
  commentBoxes: z.array(serializedCommentBoxSchema).default([]),
  variables: z.array(serializedVariableSchema).default([]),
  connections: z.array(serializedConnectionSchema).default([]),
});

export const serializedCustomEventSchema = z.object({
  id: intIdSchema,
  name: z.string(),
  fields: z.array(z.object({ id: z.number(), name: z.string(), type: typeRefSchema })).default([]),
  fieldIdCounter: counter("fieldIdCounter").default(0),
});

export const serializedCustomStructSchema = z.object({
  id: intIdSchema,
  name: z.string().default(""),
  fields: z.array(z.object({ name: z.string().optional(), id: z.string(), type: typeRefSchema })).default([]),
  fieldIdCounter: counter("fieldIdCounter").default(0),
});

const resourceItemSchema = z.union([
  z.object({ id: z.number(), name: z.string(), value: z.string() }),
  z.object({ id: z.number(), name: z.string(), sourceId: z.string().nullable() }),
]);

export const serializedResourceSchema = z.object({
  type: z.object({ pkg: z.string(), name: z.string() }),
  entry: z.object({ items: z.array(resourceItemSchema), default: z.number().nullable().default(null) }),
});

export const serializedProjectSchema = z.object({
  name: z.string().default("New Project"),
  graphIdCounter: counter("graphIdCounter").int(),
  graphs: z.array(serializedGraphSchema),
  customEventIdCounter: counter("customEventIdCounter").int().default(0),
  customEvents: z.array(serializedCustomEventSchema).default([]),
  customTypeIdCounter: counter("customTypeIdCounter").int().default(0),
  customStructs: z.array(serializedCustomStructSchema).default([]),
  counter: counter("counter").default(0),
  resources: z.array(serializedResourceSchema).default([]),
  variables: z.array(serializedVariableSchema).default([]),
});

/** What a reader takes: the checked, normalised records. */
export type SerializedProject = z.output<typeof serializedProjectSchema>;
export type SerializedGraph = z.output<typeof serializedGraphSchema>;
export type SerializedNode = z.output<typeof serializedNodeSchema>;
export type SerializedCommentBox = z.output<typeof serializedCommentBoxSchema>;
export type SerializedConnection = z.output<typeof serializedConnectionSchema>;
export type SerializedVariable = z.output<typeof serializedVariableSchema>;
export type SerializedCustomEvent = z.output<typeof serializedCustomEventSchema>;
export type SerializedCustomStruct = z.output<typeof serializedCustomStructSchema>;
export type SerializedResource = z.output<typeof serializedResourceSchema>;

/** Property values as written: the default marker becomes {"default": true}. */

/** The shapes the writers produce, key order included. */
export interface WrittenNode {
  id: number;
  name: string;
  position: [number, number];
  schema: { package: string; id: string };
  defaultValues: Record<string, unknown>;
  properties: Record<string, unknown>;
  foldPins: boolean;
}

export interface WrittenCommentBox {
  id: number;
  position: [number, number];
  size: { x: number; y: number };
  text: string;
  tint: string;
}

export interface WrittenConnection {
  from: { node: number; output: string };
  to: { node: number; input: string };
}

export interface WrittenVariable {
  id: number;
  name: string;
  value: JsonValue;
  type: TypeRef;
}

export interface WrittenGraph {
  id: number;
  name: string;
  nodeIdCounter: number;
  nodes: Record<string, WrittenNode>;
  commentBoxes: WrittenCommentBox[];
  variables: WrittenVariable[];
  connections: WrittenConnection[];
}

export interface WrittenCustomEvent {
  id: number;
  name: string;
  fields: { id: number; name: string; type: TypeRef }[];
  fieldIdCounter: number;
}

export interface WrittenCustomStruct {
  id: number;
  name: string;
  fields: { name: string | undefined; id: string; type: TypeRef }[];
  fieldIdCounter: number;
}

export interface WrittenResource {
  type: { pkg: string; name: string };
  entry: { items: Record<string, unknown>[]; default: number | null };
}

export interface WrittenProject {
  name: string;
  graphIdCounter: number;
  graphs: WrittenGraph[];
  customEventIdCounter: number;
  customEvents: WrittenCustomEvent[];
  customTypeIdCounter: number;
  customStructs: WrittenCustomStruct[];
  counter: number;
  resources: WrittenResource[];
  variables: WrittenVariable[];
}
