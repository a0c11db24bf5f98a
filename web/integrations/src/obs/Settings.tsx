// The package's panel in the Connections dialog: the instances with their state, and a form
// that adds one.
import { createSignal, For, Show } from "solid-js";
import type { ObsContext } from "./instances";
import { checkInstanceForm, defaultUrl, stateLabel } from "./instanceForm";

const buttonClass = "rounded-md bg-neutral-700 px-3 py-1 text-sm hover:bg-neutral-600 disabled:opacity-50";
const inputClass = "flex h-10 w-full rounded-md border border-input bg-transparent px-3 py-2 text-sm disabled:opacity-50";

export default function ObsSettings(props: ObsContext) {
  const [url, setUrl] = createSignal(defaultUrl);
  // Absent until typed in: an untouched password is stored as null, a cleared one as "".
  const [password, setPassword] = createSignal<string | undefined>(undefined);
  const [submitting, setSubmitting] = createSignal(false);

  const submit = (event: SubmitEvent) => {
    event.preventDefault();
    const values = checkInstanceForm({ url: url(), password: password() });
    if (values === undefined) return;
    setSubmitting(true);
    void props.addInstance(values.url, values.password);
    setUrl(defaultUrl);
    setPassword(undefined);
    setSubmitting(false);
  };

  return (
    <div class="flex flex-col gap-4">
      <Show when={props.instances.size > 0}>
        <table class="w-full text-sm">
          <thead>
            <tr class="text-left">
              <th>IP Address</th>
              <th>State</th>
              <th />
            </tr>
          </thead>
          <tbody>
            <For each={[...props.instances]}>
              {([instanceUrl, instance]) => (
                <tr data-url={instanceUrl}>
                  <td>{instanceUrl}</td>
                  <td>
                    <Show when={instance.state === "disconnected"} fallback={stateLabel(instance.state)}>
                      <span title={instance.reason}>Disconnected</span>{" "}
                      <button type="button" class={buttonClass} onClick={() => void props.connectInstance(instanceUrl)}>
                        Connect
                      </button>
                    </Show>
                  </td>
                  <td>
                    <button type="button" class={buttonClass} onClick={() => void props.removeInstance(instanceUrl)}>
                      Remove
                    </button>
                  </td>
                </tr>
              )}
            </For>
          </tbody>
        </table>
      </Show>
      <form class="flex flex-row items-end gap-2" onSubmit={submit}>
        <input class={inputClass} name="url" placeholder="URL" required value={url()} disabled={submitting()} onInput={(e) => setUrl(e.currentTarget.value)} />
        <input
          class={inputClass}
          name="password"
          type="password"
          placeholder="Password"
          value={password() ?? ""}
          disabled={submitting()}
          onInput={(e) => setPassword(e.currentTarget.value)}
        />
        <button type="submit" class={buttonClass} disabled={submitting()}>
          {submitting() ? "Connecting..." : "Connect"}
        </button>
      </form>
    </div>
  );
}
