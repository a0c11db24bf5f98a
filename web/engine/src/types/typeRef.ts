import { z } from "zod";
import type { Option } from "../option/option";
import type { Enum } from "./enumDefinition";
import type { DefinitionSource } from "./source";
import type { Struct } from "./structDefinition";

/** A reference to a struct or enum definition inside a `TypeRef`. */
export type DefinitionRef = { variant: "package"; package: string; name: string } | { variant: "custom"; id: number; name?: string };

/** The serialised form of a data type, as written to project files and the clipboard. */
export type TypeRef =
  | "int"
  | "float"
  | "string"
  | "bool"
  | { variant: "option"; inner: TypeRef }
  | { variant: "list"; item: TypeRef }
  | { variant: "map"; value: TypeRef }
  | { variant: "struct"; struct: DefinitionRef }
  | { variant: "enum"; enum: DefinitionRef };

export const definitionRefSchema = z.discriminatedUnion("variant", [
  z.object({ variant: z.literal("package"), package: z.string(), name: z.string() }),
  z.object({ variant: z.literal("custom"), id: z.number(), name: z.string().optional() }),
]);

export const typeRefSchema: z.ZodType<TypeRef> = z.lazy(() =>
  z.union([
    z.enum(["int", "float", "string", "bool"]),
    z.discriminatedUnion("variant", [
      z.object({ variant: z.literal("option"), inner: typeRefSchema }),
      z.object({ variant: z.literal("list"), item: typeRefSchema }),
      z.object({ variant: z.literal("map"), value: typeRefSchema }),
      z.object({ variant: z.literal("struct"), struct: definitionRefSchema }),
      z.object({ variant: z.literal("enum"), enum: definitionRefSchema }),
    ]),
  ]),
);

/** The reference written for a definition: its source's fields, then its name. */
export function definitionRef(definition: { source: DefinitionSource | undefined; name: string }): DefinitionRef {
  return { ...definition.source, name: definition.name } as DefinitionRef;
}

/** Finds a definition for `deserializeType`; as a rule the project's `getType`. */
export type DefinitionLookup = (kind: "struct" | "enum", reference: DefinitionRef) => Option<Struct | Enum>;

/** A type reference that does not have the shape of a `TypeRef`. */
export class InvalidTypeRefError extends Error {
  constructor(detail: string) {
    super(`Invalid type reference: ${detail}`);
    this.name = "InvalidTypeRefError";
  }
}

export function parseTypeRef(input: unknown): TypeRef {
  const result = typeRefSchema.safeParse(input);
  if (!result.success) throw new InvalidTypeRefError(JSON.stringify(input) ?? String(input));
  return result.data;
}
