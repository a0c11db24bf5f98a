// Names offered for a node's text inputs, fetched from the node's instance while it is
// connected. A failed request fails the fetch: the editor then offers nothing.
import type { Option, Suggestions } from "@kestrolune/engine";
import { ObsRequestError, type BatchRequest, type ObsClient } from "./client";

export type SuggestionTag =
  "scenes" | "scene collections" | "inputs" | "input kinds" | "filter kinds" | "sources" | "filters" | "scene sources";

/** The typed (not linked) value of another input of the same node. */
export type ReadDefault = (inputId: string) => unknown;

type Fetch = (client: ObsClient, readDefault: ReadDefault) => Promise<string[]>;

function field(list: unknown, key: string): string[] {
  return Array.isArray(list) ? list.map((item) => (item as Record<string, string>)[key]!) : [];
}

function texts(list: unknown): string[] {
  return Array.isArray(list) ? (list as string[]) : [];
}

async function batch(client: ObsClient, requests: BatchRequest[]): Promise<Record<string, unknown>[]> {
  const results = await client.callBatch(requests);
  return results.map((result) => {
    const { result: ok, code, comment } = result.requestStatus;
    if (!ok) throw new ObsRequestError(result.requestType, code, comment ?? "");
    return result.responseData ?? {};
  });
}

const fetchers: Record<SuggestionTag, Fetch> = {
  scenes: async (client) => field((await client.call("GetSceneList")).scenes, "sceneName"),
  "scene collections": async (client) => texts((await client.call("GetSceneCollectionList")).sceneCollections),
  inputs: async (client) => field((await client.call("GetInputList")).inputs, "inputName"),
  "input kinds": async (client) => texts((await client.call("GetInputKindList")).inputKinds),
  "filter kinds": async (client) => texts((await client.call("GetSourceFilterKindList")).sourceFilterKinds),
  sources: async (client) => {
    const [sceneList, inputList] = await batch(client, [{ requestType: "GetSceneList" }, { requestType: "GetInputList", requestData: {} }]);
    return [...field(sceneList!.scenes, "sceneName"), ...field(inputList!.inputs, "inputName")];
  },
  filters: async (client, readDefault) =>
    field((await client.call("GetSourceFilterList", { sourceName: readDefault("sourceName") })).filters, "filterName"),
  "scene sources": async (client, readDefault) =>
    field((await client.call("GetSceneItemList", { sceneName: readDefault("sceneName") })).sceneItems, "sourceName"),
};

export function suggestionFetcher(tag: SuggestionTag, client: () => Option<ObsClient>, readDefault: ReadDefault): Suggestions {
  return () => {
    const connected = client();
    if (connected.isNone()) return [];
    return fetchers[tag](connected.value, readDefault);
  };
}
