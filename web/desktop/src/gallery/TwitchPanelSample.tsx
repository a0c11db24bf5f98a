import { Suspense } from "solid-js";
import { Dynamic } from "solid-js/web";
import { Core, createApiClient, webServiceAddresses, webServiceUrl } from "@kestrolune/engine";
import { createTwitchPackage } from "@kestrolune/integrations";

/**
 * The Twitch Events panel as the Connections dialog shows it at its narrowest (its panels are at
 * least 32rem wide), with a web service that cannot be reached: the build's default address
 * names no real host.
 */
export function TwitchPanelSample() {
  const core = new Core({
    api: createApiClient({
      apiBase: webServiceAddresses().api,
      serviceUrl: webServiceUrl,
      fetch: (address, init) => globalThis.fetch(address, init),
      token: () => null,
    }),
  });
  const pkg = core.registerPackage((c) => createTwitchPackage(c));
  return (
    <div class="w-[32rem]" data-testid="twitch-panel-sample">
      <Suspense fallback={<p>Loading</p>}>
        <Dynamic component={pkg.SettingsUI} {...pkg.ctx} />
      </Suspense>
    </div>
  );
}
