import { createSignal, type Accessor, type Setter } from "solid-js";
import { types } from "../types/constructors";
import type { BaseType } from "../types/base";
import { Struct, StructField } from "../types/structDefinition";
import { counterAfter } from "../util/idCounter";
import type { Project } from "./project";

/** A struct the project defines; field ids are the decimal text of the field number. */
export class CustomStruct extends Struct {
  private readonly counter: [Accessor<number>, Setter<number>] = createSignal(0);

  constructor(
    readonly id: number,
    name: string,
    readonly project: Project,
  ) {
    super(name, {});
    this.source = { variant: "custom", id };
    this.addField();
  }

  get fieldIdCounter(): number {
    return this.counter[0]();
  }
  set fieldIdCounter(value: number) {
    this.counter[1](value);
  }

  addField(): number {
    const n = this.fieldIdCounter;
    this.fieldIdCounter = counterAfter(n, "fieldIdCounter");
    const field = new StructField(`Field ${n}`, types.string);
    field.id = String(n);
    this.fields[String(n)] = field;
    return n;
  }

  removeField(id: string | number): void {
    delete this.fields[String(id)];
  }

  editFieldType(id: string | number, type: BaseType): void {
    const field = this.fields[String(id)];
    if (field) field.type = type;
  }
}
