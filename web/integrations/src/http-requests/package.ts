// The "HTTP Requests" package: GET, POST, PUT and DELETE through the core's fetch, which the
// desktop application points at the host, so requests are free of the web view's limits.
import { Package, types, type Core } from "@kestrolune/engine";
import { requestInit, requestKinds } from "./requests";

export function createHttpRequestsPackage(core: Core): Package {
  const pkg = new Package({ name: "HTTP Requests" });
  for (const kind of requestKinds) {
    pkg.createSchema({
      name: kind.method,
      type: "exec",
      createIO: ({ io }) => ({
        url: io.dataInput({ id: "url", name: "URL", type: types.string }),
        body: kind.hasBody ? io.dataInput({ id: "body", name: "Body", type: types.string }) : undefined,
        response: io.dataOutput({ id: "response", name: "Response", type: types.string }),
        status: io.dataOutput({ id: "status", name: "Status", type: types.int }),
      }),
      run: async ({ ctx, io }) => {
        const body = io.body ? ctx.getInput(io.body) : "";
        const response = await core.fetch(ctx.getInput(io.url), requestInit(kind, body));
        // Every status is a result: a 404 or a 500 is for the graph to look at.
        ctx.setOutput(io.response, await response.text());
        ctx.setOutput(io.status, response.status);
      },
    });
  }
  return pkg;
}
