import { expect, it } from "vitest";
import { freshFolders, removeFolders, startApp } from "../lib/app";
import { processesOf } from "../lib/app_process";
import { until } from "../lib/until";

it("a start that gives up stops the app and the web processes it launched", async () => {
  const folders = freshFolders();
  // A page that never counts as ready: the start gives up once the app and its page run.
  const start = startApp({ folders, pageReady: "return false", pageLimitMs: 3000 }).then(
    () => "started",
    (error: unknown) => String(error),
  );
  await until(
    () => processesOf(folders).length,
    (count) => count >= 3,
    "the driver, the app and a web process",
    60_000,
  );
  expect(await start).toMatch(/timed out/i);
  expect(processesOf(folders)).toEqual([]);
  await removeFolders(folders);
});
