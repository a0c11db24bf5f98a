import { projectText, type Link } from "./storedProject";

/**
 * A project whose "Chat Message" node adds one to a graph variable per message in `channel` and
 * prints "done" once the count reaches `count`, so a burst that loses a line never finishes.
 * With `restart`, the count goes back to 0 after each "done", so every further burst of `count`
 * lines prints "done" once more.
 */
export function chatCounterProject(options: {
  name: string;
  channel: string;
  count: number;
  accountId: string;
  restart?: boolean;
}): string {
  const text = projectText(
    options.name,
    [
      { id: 1, package: "Twitch Events", schema: "Chat Message", properties: { channel: 60, sender: 61 } },
      { id: 2, package: "Variables", schema: "Set Graph Variable", properties: { variable: 90 } },
      { id: 3, package: "Utils", schema: "Add Ints", defaultValues: { one: 0, two: 1 } },
      { id: 4, package: "Variables", schema: "Get Graph Variable", properties: { variable: 90 } },
      { id: 5, package: "Logic", schema: "Branch", defaultValues: { condition: false } },
      { id: 6, package: "Utils", schema: "Compare Int", defaultValues: { number: 0, compare: options.count } },
      { id: 7, package: "Variables", schema: "Get Graph Variable", properties: { variable: 90 } },
      { id: 8, package: "Utils", schema: "Print", defaultValues: { input: "done" } },
      ...(options.restart
        ? [{ id: 9, package: "Variables", schema: "Set Graph Variable", properties: { variable: 90 }, defaultValues: { "": 0 } }]
        : []),
    ],
    [
      [1, "exec", 2, "exec"],
      [4, "", 3, "one"],
      [3, "output", 2, ""],
      [2, "exec", 5, "exec"],
      [7, "", 6, "number"],
      [6, "outputE", 5, "condition"],
      [5, "true", 8, "exec"],
      ...(options.restart ? [[8, "exec", 9, "exec"] as Link] : []),
    ],
    [
      { pkg: "Twitch Events", type: "Twitch Channel", id: 60, name: options.channel, value: options.channel },
      { pkg: "Twitch Events", type: "Twitch Account", id: 61, name: "Me", sourceId: options.accountId },
    ],
  );
  const project = JSON.parse(text) as { graphs: { variables: unknown[] }[] };
  project.graphs[0]!.variables = [{ id: 90, name: "count", value: 0, type: "int" }];
  return JSON.stringify(project);
}
