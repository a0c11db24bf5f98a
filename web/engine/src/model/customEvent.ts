import { createMutable } from "solid-js/store";
import { types } from "../types/constructors";
import type { BaseType } from "../types/base";
import { counterAfter } from "../util/idCounter";
import type { Project } from "./project";

export interface CustomEventField {
  id: number;
  name: string;
  type: BaseType;
}

/** An event the project defines; its fields become the data pins of its nodes. */
export class CustomEvent {
  private readonly state: { name: string; fields: CustomEventField[]; fieldIdCounter: number };

  constructor(
    readonly id: number,
    name: string,
    readonly project: Project,
  ) {
    this.state = createMutable({ name, fields: [] as CustomEventField[], fieldIdCounter: 0 });
    this.createField();
  }

  get name(): string {
    return this.state.name;
  }
  set name(name: string) {
    this.state.name = name;
  }
  get fields(): CustomEventField[] {
    return this.state.fields;
  }
  set fields(fields: CustomEventField[]) {
    this.state.fields = fields;
  }
  get fieldIdCounter(): number {
    return this.state.fieldIdCounter;
  }
  set fieldIdCounter(value: number) {
    this.state.fieldIdCounter = value;
  }

  createField(): CustomEventField {
    const id = this.state.fieldIdCounter;
    this.state.fieldIdCounter = counterAfter(id, "fieldIdCounter");
    this.state.fields.push({ id, name: `Field ${id}`, type: types.string });
    return this.state.fields[this.state.fields.length - 1]!;
  }

  editFieldName(id: number, name: string): void {
    const field = this.state.fields.find((candidate) => candidate.id === id);
    if (field) field.name = name;
  }

  editFieldType(id: number, type: BaseType): void {
    const field = this.state.fields.find((candidate) => candidate.id === id);
    if (field) field.type = type;
  }

  deletePin(id: number): void {
    const index = this.state.fields.findIndex((candidate) => candidate.id === id);
    if (index >= 0) this.state.fields.splice(index, 1);
  }
}
