// The builder that turns a request definition into an "exec" node: one input per request field,
// one output per response field, the instance property, and a run that sends the request to the
// node's instance and sets the outputs from the reply.
import { reportUnawaitedFailure, type DataInput, type DataOutput, type Option, type Package } from "@kestrolune/engine";
import type { ObsClient, RequestData } from "./client";
import { connectedClient, instanceProperties, requireClient, type InstanceResource } from "./lookups";
import { displayName, type PinDefinition } from "./requestPins";
import { suggestionFetcher } from "./suggestions";

export interface RequestDefinition {
  name: string;
  request: string;
  inputs?: PinDefinition[];
  outputs?: PinDefinition[];
  /** The request data from the converted input values; by default each value under its id. */
  requestData?: (values: Record<string, unknown>) => RequestData | undefined;
  /**
   * Sends and returns the fields the outputs are set from; by default the request named above
   * and its response.
   */
  call?: (client: ObsClient, data: RequestData | undefined, values: Record<string, unknown>) => Promise<RequestData>;
  /** The run ends once the request is sent; a refusal is reported on the console. */
  noWait?: boolean;
}

interface RequestIO {
  inputs: DataInput[];
  outputs: DataOutput[];
}

/** Reports what OBS says about a request nobody waits for. */
function reportLater(sent: Promise<unknown>): void {
  sent.then(undefined, reportUnawaitedFailure);
}

export function createRequestNodes(pkg: Package, resource: InstanceResource, definitions: RequestDefinition[]): void {
  for (const definition of definitions) createRequestNode(pkg, resource, definition);
}

function createRequestNode(pkg: Package, resource: InstanceResource, definition: RequestDefinition): void {
  const inputPins = definition.inputs ?? [];
  const outputPins = definition.outputs ?? [];
  pkg.createSchema({
    name: definition.name,
    type: "exec",
    properties: instanceProperties(resource),
    createIO: ({ io, ctx, properties }): RequestIO => {
      // Read once per build: the pins are built again when the instance connects or drops.
      const client: Option<ObsClient> = connectedClient(ctx.getProperty, properties.instance);
      const byId = new Map<string, DataInput>();
      const readDefault = (id: string) => byId.get(id)?.defaultValue;
      const inputs = inputPins.map((pin) => {
        const input = io.dataInput({
          id: pin.id,
          name: pin.name ?? displayName(pin.id),
          type: pin.type(),
          fetchSuggestions: pin.suggest && suggestionFetcher(pin.suggest, () => client, readDefault),
        });
        byId.set(pin.id, input);
        return input;
      });
      const outputs = outputPins.map((pin) => io.dataOutput({ id: pin.id, name: pin.name ?? displayName(pin.id), type: pin.type() }));
      return { inputs, outputs };
    },
    run: ({ ctx, io, properties }) => {
      const client = requireClient(ctx.getProperty, properties.instance);
      const values: Record<string, unknown> = {};
      inputPins.forEach((pin, index) => {
        const value = ctx.getInput(io.inputs[index]!);
        values[pin.id] = pin.convert ? pin.convert(value) : value;
      });
      const data = definition.requestData ? definition.requestData(values) : values;
      const setOutputs = (response: RequestData): void => {
        outputPins.forEach((pin, index) => {
          const field = response[pin.id];
          ctx.setOutput(io.outputs[index]!, pin.convert ? pin.convert(field) : field);
        });
      };
      if (definition.call) {
        const sent = definition.call(client, data, values);
        return definition.noWait ? reportLater(sent) : sent.then(setOutputs);
      }
      if (definition.noWait) return reportLater(client.call(definition.request, data));
      // The outputs are set as the reply arrives: the run completes one turn sooner.
      return client.call(definition.request, data, setOutputs);
    },
  });
}
