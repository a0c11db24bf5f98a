import { ReactiveMap } from "@solid-primitives/map";
import type { Core } from "../../package/core";
import type { IOBuilder } from "../../io/ioBuilder";
import { Package } from "../../package/package";
import { types } from "../../types/constructors";
import { typedToJson } from "../json/conversions";
import { jsonType, newJsonMap } from "../json/jsonEnum";
import { optionOf } from "../optionOf";
import { countProperty, pinGroups } from "../pinGroups";

function entry<V>(map: Map<string, V>, key: string) {
  return optionOf(map.get(key));
}

/** The map input of a node whose one wildcard is the map's value type. */
function mapInput(io: IOBuilder) {
  const w = types.wildcard(io.wildcard(""));
  return { w, map: io.dataInput({ id: "map", type: types.map(w) }) };
}

export function mapPackage(_core?: Core): Package {
  const pkg = new Package({ name: "Map" });

  pkg.createSchema({
    name: "Map Get",
    type: "pure",
    properties: { number: countProperty("Keys") },
    createIO: ({ io, ctx, properties }) => {
      const w = types.wildcard(io.wildcard(""));
      const groups = pinGroups(io, ctx.getProperty(properties.number));
      const mapIn = io.dataInput({ id: "map", type: types.map(w) });
      const keys = groups.map((i) => io.dataInput({ id: `key-${i}`, type: types.string }));
      const mapOut = io.dataOutput({ id: "map", type: types.map(w) });
      const values = groups.map((i) => io.dataOutput({ id: `value-${i}`, type: types.option(w) }));
      return { mapIn, keys, mapOut, values };
    },
    run: ({ ctx, io }) => {
      const map = ctx.getInput(io.mapIn);
      ctx.setOutput(io.mapOut, map);
      io.keys.forEach((key, i) => ctx.setOutput(io.values[i]!, entry(map, ctx.getInput(key))));
    },
  });

  pkg.createSchema({
    name: "Map Insert",
    type: "exec",
    properties: { number: countProperty("Entries") },
    createIO: ({ io, ctx, properties }) => {
      const w = types.wildcard(io.wildcard(""));
      const groups = pinGroups(io, ctx.getProperty(properties.number));
      const mapIn = io.dataInput({ id: "map", type: types.map(w) });
      const entries = groups.map((i) => ({
        key: io.dataInput({ id: `key-${i}`, type: types.string }),
        value: io.dataInput({ id: `value-${i}`, type: w }),
      }));
      const mapOut = io.dataOutput({ id: "map", type: types.map(w) });
      const current = groups.map((i) => io.dataOutput({ id: `current-${i}`, type: types.option(w) }));
      return { mapIn, entries, mapOut, current };
    },
    run: ({ ctx, io }) => {
      const map = ctx.getInput(io.mapIn);
      io.entries.forEach(({ key, value }, i) => {
        const name = ctx.getInput(key);
        map.set(name, ctx.getInput(value));
        ctx.setOutput(io.current[i]!, entry(map, name));
      });
      ctx.setOutput(io.mapOut, map);
    },
  });

  pkg.createSchema({
    name: "Map Create",
    type: "pure",
    properties: { number: countProperty("Entries") },
    createIO: ({ io, ctx, properties }) => {
      const w = types.wildcard(io.wildcard(""));
      const entries = pinGroups(io, ctx.getProperty(properties.number)).map((i) => ({
        key: io.dataInput({ id: `key-${i}`, type: types.string }),
        value: io.dataInput({ id: `value-${i}`, type: w }),
      }));
      return { entries, out: io.dataOutput({ id: "", type: types.map(w) }) };
    },
    run: ({ ctx, io }) => {
      const map = new ReactiveMap<string, unknown>();
      for (const { key, value } of io.entries) map.set(ctx.getInput(key), ctx.getInput(value));
      ctx.setOutput(io.out, map);
    },
  });

  pkg.createSchema({
    name: "JSON Map Create",
    type: "pure",
    properties: { number: countProperty("Entries") },
    createIO: ({ io, ctx, properties }) => {
      const entries = pinGroups(io, ctx.getProperty(properties.number)).map((i) => ({
        key: io.dataInput({ id: `key-${i}`, type: types.string }),
        value: io.dataInput({ id: `value-${i}`, type: types.wildcard(io.wildcard(`${i}`)) }),
      }));
      return { entries, out: io.dataOutput({ id: "", type: types.map(jsonType()) }) };
    },
    run: ({ ctx, io }) => {
      const map = newJsonMap();
      for (const { key, value } of io.entries) {
        // An unlinked value pin has no type: reading its default fails with the wildcard's message.
        const entry = ctx.getInput(value);
        map.set(ctx.getInput(key), typedToJson(value.type, entry));
      }
      ctx.setOutput(io.out, map);
    },
  });

  pkg.createSchema({
    name: "Map Clear",
    type: "exec",
    createIO: ({ io }) => mapInput(io).map,
    run: ({ ctx, io }) => ctx.getInput(io).clear(),
  });

  pkg.createSchema({
    name: "Map Contains",
    type: "pure",
    createIO: ({ io }) => ({
      map: mapInput(io).map,
      key: io.dataInput({ id: "key", type: types.string }),
      out: io.dataOutput({ id: "out", type: types.bool }),
    }),
    run: ({ ctx, io }) => ctx.setOutput(io.out, ctx.getInput(io.map).has(ctx.getInput(io.key))),
  });

  pkg.createSchema({
    name: "Map Keys",
    type: "pure",
    createIO: ({ io }) => ({ map: mapInput(io).map, keys: io.dataOutput({ id: "keys", type: types.list(types.string) }) }),
    run: ({ ctx, io }) => ctx.setOutput(io.keys, [...ctx.getInput(io.map).keys()]),
  });

  pkg.createSchema({
    name: "Map Values",
    type: "pure",
    createIO: ({ io }) => {
      const { w, map } = mapInput(io);
      return { map, values: io.dataOutput({ id: "values", type: types.list(w) }) };
    },
    run: ({ ctx, io }) => ctx.setOutput(io.values, [...ctx.getInput(io.map).values()]),
  });

  pkg.createSchema({
    name: "Map Size",
    type: "pure",
    createIO: ({ io }) => ({ map: mapInput(io).map, size: io.dataOutput({ id: "size", type: types.int }) }),
    run: ({ ctx, io }) => ctx.setOutput(io.size, ctx.getInput(io.map).size),
  });

  pkg.createSchema({
    name: "Map Remove",
    type: "exec",
    createIO: ({ io }) => {
      const { w, map } = mapInput(io);
      return { map, key: io.dataInput({ id: "key", type: types.string }), out: io.dataOutput({ id: "out", type: types.option(w) }) };
    },
    run: ({ ctx, io }) => {
      const map = ctx.getInput(io.map);
      const key = ctx.getInput(io.key);
      ctx.setOutput(io.out, entry(map, key));
      map.delete(key);
    },
  });

  return pkg;
}
