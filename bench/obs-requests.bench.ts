// 1,000 sequential "Get OBS Version" requests made by a graph in the app (a For Loop whose body
// runs the node; the graph prints the time before and after) against the same 1,000 requests from
// obs-websocket-js's JSON build in Node, both against the same Debian OBS, rounds interleaved.
// Prints the ratio of the medians (app / Node). To show where the difference lies it also times
// the same requests written by hand on a bare WebSocket in the app's page (no library, no graph):
// that is the floor of any client in the page, and app / page socket is what our path adds to it.
// A last round runs obs-websocket-js itself in the page: app / page library is what the graph and
// the node add to the client library the app uses.
// The graph first runs once as the page starts ("Kestrolune Started"): that run is printed on its
// own, as the page's code is cold then. The timed app rounds run the same graph again in the same
// page (a key the page hears starts it), as Node keeps its process and the page keeps the
// library's code from round to round.
import { createHash } from "node:crypto";
import { afterAll, beforeAll, it } from "vitest";
import { startApp, type RunningApp } from "../e2e/lib/app";
import { startObs, type RealObs } from "../e2e/lib/obs";
import { printedTexts, printOutputOpen, projectText, startWithProject } from "../e2e/lib/storedProject";
import { until } from "../e2e/lib/until";
import { obsRequests } from "./obsRequests";
import { pageScript } from "./pageScript";
import { median } from "./stats";

const requests = 1000;
const rounds = 5;
let app: RunningApp;
let obs: RealObs;

beforeAll(async () => {
  const started = await startObs();
  if ("unavailable" in started) throw new Error(`OBS cannot run here: ${started.unavailable}`);
  obs = started;
  // A round is 1,000 sequential requests in one script run.
  app = await startApp({ scriptLimitMs: 300_000 });
});
afterAll(async () => {
  await app?.dispose();
  await obs?.dispose();
});

function loopGraph(name: string): string {
  return projectText(
    name,
    [
      { id: 1, package: "Utils", schema: "Kestrolune Started" },
      { id: 2, package: "Utils", schema: "Date Now (ms)" },
      { id: 3, package: "Utils", schema: "Int to String", defaultValues: { int: 0 } },
      { id: 4, package: "Utils", schema: "Print", defaultValues: { input: "" } },
      { id: 5, package: "Logic", schema: "For Loop", defaultValues: { numberOfLoops: requests } },
      { id: 6, package: "OBS Websocket", schema: "Get OBS Version", properties: { instance: 10 } },
      { id: 7, package: "Utils", schema: "Date Now (ms)" },
      { id: 8, package: "Utils", schema: "Int to String", defaultValues: { int: 0 } },
      { id: 9, package: "Utils", schema: "Print", defaultValues: { input: "" } },
      { id: 11, package: "Utils", schema: "Break Scope" },
      { id: 12, package: "Keyboard Inputs", schema: "Q Key" },
    ],
    [
      [1, "exec", 4, "exec"],
      [12, "pressed", 4, "exec"],
      [2, "time", 3, "int"],
      [3, "string", 4, "input"],
      [4, "exec", 5, "exec"],
      // The loop's body scope reaches the node through a Break Scope.
      [5, "body", 11, ""],
      [11, "", 6, "exec"],
      [5, "completed", 9, "exec"],
      [7, "time", 8, "int"],
      [8, "string", 9, "input"],
    ],
    [{ pkg: "OBS Websocket", type: "OBS Instance", id: 10, name: "OBS", sourceId: obs.url }],
  );
}

/** The graph's own time for one run: the last two prints, newest first. */
async function graphRun(runs: number): Promise<number> {
  const printed = await until(
    () => printedTexts(app),
    (texts) => texts.length >= 2 * runs,
    "the loop's end",
    120_000,
  );
  return Number(printed[0]) - Number(printed[1]);
}

/** Loads the project; its first run starts with the page. */
async function firstAppRun(): Promise<number> {
  const name = "OBS Bench";
  const instances = JSON.stringify([{ url: obs.url, password: obs.password }]);
  await startWithProject(app, name, loopGraph(name), { ...printOutputOpen, "obs-instances": instances });
  return graphRun(1);
}

/** Runs the graph again in the same page: "Q" pressed and let go. */
async function appRound(run: number): Promise<number> {
  await app.session.execute(
    `for (const type of ["keydown", "keyup"]) window.dispatchEvent(new KeyboardEvent(type, { key: "q", code: "KeyQ" }));`,
  );
  return graphRun(run);
}

const sha256 = (text: string) => createHash("sha256").update(text).digest("base64");

/** The requests on a bare socket in the page; Node answers the authentication challenge. */
async function pageSocketRound(): Promise<number> {
  const challenge = await app.session.evaluate<{ challenge: string; salt: string }>(
    `(url) => new Promise((resolve, reject) => {
      const socket = new WebSocket(url, "obswebsocket.json");
      window.__benchSocket = socket;
      socket.onmessage = (message) => {
        const hello = JSON.parse(message.data);
        if (hello.op === 0) resolve(hello.d.authentication);
      };
      socket.onerror = () => reject(new Error("the socket failed"));
    })`,
    obs.url,
  );
  const authentication = sha256(sha256(obs.password + challenge.salt) + challenge.challenge);
  return app.session.evaluate<number>(
    `(authentication, count) => new Promise((resolve) => {
      const socket = window.__benchSocket;
      let answered = 0;
      let start = 0;
      const send = () => socket.send(JSON.stringify({ op: 6, d: { requestType: "GetVersion", requestId: String(answered) } }));
      socket.onmessage = (message) => {
        const { op } = JSON.parse(message.data);
        if (op === 2) {
          start = performance.now();
          send();
        } else if (op === 7) {
          if (++answered < count) return send();
          const elapsed = performance.now() - start;
          socket.close();
          resolve(elapsed);
        }
      };
      socket.send(JSON.stringify({ op: 1, d: { rpcVersion: 1, authentication, eventSubscriptions: 0 } }));
    })`,
    authentication,
    requests,
  );
}

/** obs-websocket-js bundled for the page (obsRequests.ts), once. */
let pageLibraryScript: string | undefined;

async function pageLibraryRound(): Promise<number> {
  pageLibraryScript ??= await pageScript("obsRequests", "obsRequests", "__pageObsRequests");
  await app.session.execute(`if (!window.__pageObsRequests) { ${pageLibraryScript} } return true;`);
  return app.session.evaluate<number>(
    "(url, password, count) => window.__pageObsRequests(url, password, count)",
    obs.url,
    obs.password,
    requests,
  );
}

/** The same requests by the same code in Node. */
const nodeRound = () => obsRequests(obs.url, obs.password, requests);

it("Get OBS Version x1000: the app's node against obs-websocket-js in Node", async () => {
  const inApp: number[] = [];
  const inPage: number[] = [];
  const inPageLibrary: number[] = [];
  const inNode: number[] = [];
  const first = await firstAppRun();
  for (let round = 0; round < rounds; round++) {
    inApp.push(await appRound(round + 2));
    inPage.push(await pageSocketRound());
    inPageLibrary.push(await pageLibraryRound());
    inNode.push(await nodeRound());
  }
  const a = median(inApp);
  const p = median(inPage);
  const l = median(inPageLibrary);
  const n = median(inNode);
  const times = (list: number[]) => list.map((t) => t.toFixed(0)).join(", ");
  console.log(`app's first run, as the page starts: ${first.toFixed(0)} ms (${(first / p).toFixed(2)} x page socket)`);
  console.log(
    `app: ${times(inApp)} ms; page socket: ${times(inPage)} ms; page library: ${times(inPageLibrary)} ms; Node: ${times(inNode)} ms`,
  );
  console.log(
    `1,000 x Get OBS Version: app ${a.toFixed(0)} ms, page socket ${p.toFixed(0)} ms, page library ${l.toFixed(0)} ms, Node ${n.toFixed(0)} ms`,
  );
  console.log(
    `ratio app / Node ${(a / n).toFixed(2)}; page socket / Node ${(p / n).toFixed(2)}; app / page socket ${(a / p).toFixed(2)}; ` +
      `page library / page socket ${(l / p).toFixed(2)}; app / page library ${(a / l).toFixed(2)}`,
  );
});
