import { batch, createSignal, type Accessor, type Setter } from "solid-js";
import { createMutable } from "solid-js/store";
import type { BaseType, ValueOf } from "./base";
import { isLazy, lazy, type LazyDefinition } from "./lazy";
import type { DefinitionSource } from "./source";

export class StructField<TType extends BaseType = BaseType> {
  /** The key of this field in its struct's record; set when the struct takes the field in. */
  id = "";
  private readonly nameSignal: [Accessor<string>, Setter<string>];
  // Held as BaseType so a field of a narrower type still fits a record of general fields.
  private readonly typeSignal: [Accessor<BaseType>, Setter<BaseType>];

  constructor(name: string, type: TType) {
    this.nameSignal = createSignal(name);
    this.typeSignal = createSignal<BaseType>(type, { equals: false });
  }

  get name(): string {
    return this.nameSignal[0]();
  }
  set name(name: string) {
    this.nameSignal[1](name);
  }
  get type(): TType {
    return this.typeSignal[0]() as TType;
  }
  set type(type: TType) {
    this.typeSignal[1](() => type);
  }

  default(): ValueOf<TType> {
    return this.type.default() as ValueOf<TType>;
  }
}

export type StructFields = Record<string, StructField>;

export type StructValue<TFields extends StructFields> = { [K in keyof TFields]: ValueOf<TFields[K]["type"]> };

export interface StructBuilder {
  field<TType extends BaseType>(name: string, type: TType): StructField<TType>;
  lazy<TFields extends StructFields>(build: () => TFields): LazyDefinition<TFields>;
}

export const structBuilder: StructBuilder = {
  field: (name, type) => new StructField(name, type),
  lazy,
};

export class Struct<TFields extends StructFields = StructFields> {
  source: DefinitionSource | undefined = undefined;
  private readonly nameSignal: [Accessor<string>, Setter<string>];
  private record: TFields | undefined;
  private pending: (() => TFields) | undefined;

  constructor(name: string, fields: TFields | LazyDefinition<TFields>) {
    this.nameSignal = createSignal(name);
    if (isLazy(fields)) this.pending = fields.build;
    else this.record = this.takeIn(fields);
  }

  get name(): string {
    return this.nameSignal[0]();
  }
  set name(name: string) {
    this.nameSignal[1](name);
  }

  /** The fields in declaration order; a lazy definition is built here on first read. */
  get fields(): TFields {
    if (this.record === undefined) {
      const build = this.pending!;
      this.pending = undefined;
      this.record = this.takeIn(build());
    }
    return this.record;
  }

  /** Replaces every field, keeping the reactive record so readers follow the change. */
  set fields(fields: TFields) {
    const record = this.fields as StructFields;
    batch(() => {
      for (const key of Object.keys(record)) delete record[key];
      for (const [key, field] of Object.entries(fields)) {
        field.id = key;
        record[key] = field;
      }
    });
  }

  /** Packages call this when they build a value of the struct; the value is returned as is. */
  create(value: StructValue<TFields>): StructValue<TFields> {
    return value;
  }

  private takeIn(fields: TFields): TFields {
    const record = createMutable({} as StructFields);
    for (const [key, field] of Object.entries(fields)) {
      field.id = key;
      record[key] = field;
    }
    return record as TFields;
  }
}

export function defineStruct<TFields extends StructFields>(
  name: string,
  build: (builder: StructBuilder) => TFields | LazyDefinition<TFields>,
): Struct<TFields> {
  return new Struct(name, build(structBuilder));
}
