// The package's structs and its six request nodes, in their registration order.
import { types, type NodeConfigContext, type Package, type SourcedResourceType } from "@kestrolune/engine";
import type { ApiClient } from "vtubestudio";
import type { VTubeStudioContext } from "./context";
import type { VTubeStudioInstance } from "./records";

export const noInstance = "No VTube Studio instance available!";
export const notConnected = "VTube Studio instance not connected!";

type InstanceProperty = { instance: { name: string; resource: SourcedResourceType<VTubeStudioInstance>; id: string } };

/** The node's connected client; fails with the node's texts. */
function connectedClient(node: Pick<NodeConfigContext, "getProperty">, properties: InstanceProperty): ApiClient {
  const instance = node.getProperty(properties.instance).toNullable();
  if (instance === null) throw new Error(noInstance);
  if (instance.type !== "connected") throw new Error(notConnected);
  return instance.ws;
}

/** Suggestions asked of the instance the node names now; none without a connected one or when the request fails. */
function suggestions(
  node: Pick<NodeConfigContext, "getProperty">,
  properties: InstanceProperty,
  ask: (client: ApiClient) => Promise<string[]>,
) {
  return async (): Promise<string[]> => {
    const instance = node.getProperty(properties.instance).toNullable();
    if (instance?.type !== "connected") return [];
    try {
      return await ask(instance.ws);
    } catch {
      return [];
    }
  };
}

export function registerVTubeStudioNodes(pkg: Package<VTubeStudioContext>, instance: SourcedResourceType<VTubeStudioInstance>): void {
  const Model = pkg.createStruct("Model", (b) => ({
    modelLoaded: b.field("Loaded", types.bool),
    modelName: b.field("Name", types.string),
    modelID: b.field("ID", types.string),
    vtsModelName: b.field("VTS Name", types.string),
    vtsModelIconName: b.field("VTS Icon Name", types.string),
  }));
  const Expression = pkg.createStruct("Expression", (b) => ({
    name: b.field("Name", types.string),
    file: b.field("File", types.string),
    active: b.field("Active", types.bool),
  }));
  const Hotkey = pkg.createStruct("Hotkey", (b) => ({
    name: b.field("Name", types.string),
    id: b.field("ID", types.string),
    type: b.field("Type", types.string),
    description: b.field("Description", types.string),
    file: b.field("File", types.string),
  }));

  const properties = { instance: { name: "VTube Studio Instance", resource: instance } };

  pkg.createSchema({
    name: "Available Models",
    type: "exec",
    properties,
    createIO: ({ io }) => io.dataOutput({ id: "models", type: types.list(types.struct(Model)) }),
    run: async ({ ctx, io, properties }) => {
      const reply = await connectedClient(ctx, properties).availableModels();
      ctx.setOutput(
        io,
        reply.availableModels.map((m) =>
          Model.create({
            modelLoaded: m.modelLoaded,
            modelName: m.modelName,
            modelID: m.modelID,
            vtsModelName: m.vtsModelName,
            vtsModelIconName: m.vtsModelIconName,
          }),
        ),
      );
    },
  });

  pkg.createSchema({
    name: "Load Model",
    type: "exec",
    properties,
    createIO: ({ io, ctx, properties }) =>
      io.dataInput({
        id: "model",
        type: types.string,
        fetchSuggestions: suggestions(ctx, properties, async (client) =>
          (await client.availableModels()).availableModels.map((m) => m.modelID),
        ),
      }),
    run: async ({ ctx, io, properties }) => {
      await connectedClient(ctx, properties).modelLoad({ modelID: ctx.getInput(io) });
    },
  });

  pkg.createSchema({
    name: "Expression State",
    type: "exec",
    properties,
    createIO: ({ io }) => io.dataOutput({ id: "expressions", name: "Expressions", type: types.list(types.struct(Expression)) }),
    run: async ({ ctx, io, properties }) => {
      const reply = await connectedClient(ctx, properties).expressionState({ details: false });
      ctx.setOutput(
        io,
        reply.expressions.map((e) => Expression.create({ name: e.name, file: e.file, active: e.active })),
      );
    },
  });

  pkg.createSchema({
    name: "Toggle Expression",
    type: "exec",
    properties,
    createIO: ({ io, ctx, properties }) => ({
      file: io.dataInput({
        id: "file",
        name: "File URL",
        type: types.string,
        fetchSuggestions: suggestions(ctx, properties, async (client) =>
          (await client.expressionState({ details: false })).expressions.map((e) => e.file),
        ),
      }),
      active: io.dataInput({ id: "active", name: "Active", type: types.bool }),
    }),
    run: async ({ ctx, io, properties }) => {
      await connectedClient(ctx, properties).expressionActivation({
        expressionFile: ctx.getInput(io.file),
        active: ctx.getInput(io.active),
      });
    },
  });

  pkg.createSchema({
    name: "Get Hotkey List",
    type: "exec",
    properties,
    createIO: ({ io }) => io.dataOutput({ id: "", type: types.list(types.struct(Hotkey)) }),
    run: async ({ ctx, io, properties }) => {
      const reply = await connectedClient(ctx, properties).hotkeysInCurrentModel({});
      ctx.setOutput(
        io,
        reply.availableHotkeys.map((h) =>
          Hotkey.create({ name: h.name, id: h.hotkeyID, type: h.type, description: h.description, file: h.file }),
        ),
      );
    },
  });

  pkg.createSchema({
    name: "Execute Hotkey",
    type: "exec",
    properties,
    createIO: ({ io, ctx, properties }) =>
      io.dataInput({
        id: "id",
        name: "Hotkey ID",
        type: types.string,
        fetchSuggestions: suggestions(ctx, properties, async (client) =>
          (await client.hotkeysInCurrentModel({})).availableHotkeys.map((h) => h.name).filter((name) => name !== ""),
        ),
      }),
    run: async ({ ctx, io, properties }) => {
      await connectedClient(ctx, properties).hotkeyTrigger({ hotkeyID: ctx.getInput(io) });
    },
  });
}
