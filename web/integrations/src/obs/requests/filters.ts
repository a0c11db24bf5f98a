// Request nodes for source filters.
import { None, Some, types } from "@kestrolune/engine";
import type { RequestDefinition } from "../requestNode";
import { bool, int, jsonIn, jsonOut, jsonValue, str, typed } from "../requestPins";
import type { ObsTypes } from "../types";

type Item = Record<string, unknown>;

const filterValue = (filter: Item, filterName: unknown) => ({
  filterEnabled: filter.filterEnabled,
  filterIndex: filter.filterIndex,
  filterKind: filter.filterKind,
  filterName,
  filterSettings: jsonValue(filter.filterSettings),
});

export function filterRequests(t: ObsTypes): RequestDefinition[] {
  const sourceName = str("sourceName", "sources");
  const filterName = str("filterName", "filters");
  return [
    {
      name: "Get Source Filter List",
      request: "GetSourceFilterList",
      inputs: [str("sourceName")],
      outputs: [
        typed(
          "filters",
          () => types.list(types.struct(t.filter)),
          (list) => (list as Item[]).map((filter) => filterValue(filter, filter.filterName)),
        ),
      ],
    },
    {
      name: "Get Source Filter Default Settings",
      request: "GetSourceFilterDefaultSettings",
      inputs: [str("filterKind")],
      outputs: [jsonOut("defaultFilterSettings")],
    },
    {
      name: "Create Source Filter",
      request: "CreateSourceFilter",
      inputs: [sourceName, str("filterName"), str("filterKind", "filter kinds"), jsonIn("filterSettings")],
    },
    { name: "Remove Source Filter", request: "RemoveSourceFilter", inputs: [sourceName, filterName] },
    // This node sets a filter's index; the package has no node that renames a filter.
    { name: "Set Source Filter Name", request: "SetSourceFilterIndex", inputs: [sourceName, filterName, int("filterIndex")] },
    {
      name: "Get Source Filter",
      request: "GetSourceFilter",
      inputs: [sourceName, filterName],
      // A filter OBS cannot give is None, not a failure.
      call: (client, data, values) =>
        client.call("GetSourceFilter", data).then(
          (filter) => ({ filter: Some(filterValue(filter, values.filterName)) }),
          () => ({ filter: None }),
        ),
      outputs: [typed("filter", () => types.option(types.struct(t.filter)))],
    },
    {
      name: "Set Source Filter Settings",
      request: "SetSourceFilterSettings",
      inputs: [sourceName, filterName, jsonIn("filterSettings"), bool("overlay")],
    },
    { name: "Set Source Filter Enabled", request: "SetSourceFilterEnabled", inputs: [sourceName, filterName, bool("filterEnabled")] },
  ];
}
