import { createSignal, type Accessor, type Setter } from "solid-js";
import type { BaseType } from "./base";
import { isLazy, lazy, type LazyDefinition } from "./lazy";
import type { DefinitionSource } from "./source";

export type EnumVariantData = Record<string, BaseType>;

/** A value of an enum type. */
export type EnumValue = { variant: string; data?: Record<string, unknown> };

export class EnumVariant {
  private readonly nameSignal: [Accessor<string>, Setter<string>];
  private readonly dataSignal: [Accessor<EnumVariantData | null>, Setter<EnumVariantData | null>];

  constructor(name: string, data: EnumVariantData | null = null) {
    this.nameSignal = createSignal(name);
    this.dataSignal = createSignal<EnumVariantData | null>(data, { equals: false });
  }

  get name(): string {
    return this.nameSignal[0]();
  }
  set name(name: string) {
    this.nameSignal[1](name);
  }
  get data(): EnumVariantData | null {
    return this.dataSignal[0]();
  }
  set data(data: EnumVariantData | null) {
    this.dataSignal[1](() => data);
  }

  default(): EnumValue {
    const data = this.data;
    if (data === null) return { variant: this.name };
    const values: Record<string, unknown> = {};
    for (const [key, type] of Object.entries(data)) {
      Object.defineProperty(values, key, { value: type.default(), enumerable: true, writable: true, configurable: true });
    }
    return { variant: this.name, data: values };
  }
}

export interface EnumBuilder {
  variant(name: string, data?: EnumVariantData | null): EnumVariant;
  lazy(build: () => EnumVariant[]): LazyDefinition<EnumVariant[]>;
}

export const enumBuilder: EnumBuilder = {
  variant: (name, data) => new EnumVariant(name, data ?? null),
  lazy,
};

export class Enum {
  source: DefinitionSource | undefined = undefined;
  private readonly nameSignal: [Accessor<string>, Setter<string>];
  private list: EnumVariant[] | undefined;
  private pending: (() => EnumVariant[]) | undefined;

  constructor(name: string, variants: EnumVariant[] | LazyDefinition<EnumVariant[]>) {
    this.nameSignal = createSignal(name);
    if (isLazy(variants)) this.pending = variants.build;
    else this.list = [...variants];
  }

  get name(): string {
    return this.nameSignal[0]();
  }
  set name(name: string) {
    this.nameSignal[1](name);
  }

  /** The variants in order; a lazy definition is built here on first read. */
  get variants(): EnumVariant[] {
    if (this.list === undefined) {
      const build = this.pending!;
      this.pending = undefined;
      this.list = [...build()];
    }
    return this.list;
  }

  /** Builds a value: a bare name, or a name with its data. */
  variant(v: string | [string, Record<string, unknown>]): EnumValue {
    return typeof v === "string" ? { variant: v } : { variant: v[0], data: v[1] };
  }

  findVariant(name: string): EnumVariant | undefined {
    return this.variants.find((variant) => variant.name === name);
  }
}

export function defineEnum(name: string, build: (builder: EnumBuilder) => EnumVariant[] | LazyDefinition<EnumVariant[]>): Enum {
  return new Enum(name, build(enumBuilder));
}
