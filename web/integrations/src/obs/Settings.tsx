// The package's panel in the Connections dialog: the instances with their state, and a form
// that adds one. The form has two fields, so it is built from the kit's field and button rather
// than its one-field form.
import { createMemo, createSignal, Show } from "solid-js";
import { ConnectionStateLabel, connectionReason, FormInput, ItemTable, UiButton } from "@kestrolune/ui";
import type { ObsContext } from "./instances";
import { checkInstanceForm, defaultUrl } from "./instanceForm";
import { hiddenRowsText, panelRows } from "../shared/panelRows";

function InstanceState(props: { ctx: ObsContext; url: string }) {
  const instance = () => props.ctx.instances.get(props.url);
  return (
    <Show when={instance()}>
      {(record) => (
        <span class="inline-flex items-center gap-2">
          <ConnectionStateLabel state={record().type} reason={connectionReason(record())} />
          <Show when={record().type === "disconnected"}>
            <UiButton size="sm" onClick={() => void props.ctx.connectInstance(props.url)}>
              Connect
            </UiButton>
          </Show>
        </span>
      )}
    </Show>
  );
}

export default function ObsSettings(props: ObsContext) {
  const [url, setUrl] = createSignal(defaultUrl);
  // Absent until typed in: an untouched password is stored as null, a cleared one as "".
  const [password, setPassword] = createSignal<string | undefined>(undefined);
  const [submitting, setSubmitting] = createSignal(false);
  const rows = createMemo(() => panelRows(props.instances));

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
      {/* Rows are keyed by URL; each reads its record, so a change of state keeps the row. */}
      <ItemTable headings={["IP Address", "State", ""]} items={rows().shown}>
        {(instanceUrl) => [
          instanceUrl,
          <InstanceState ctx={props} url={instanceUrl} />,
          <UiButton size="sm" variant="outline" onClick={() => void props.removeInstance(instanceUrl)}>
            Remove
          </UiButton>,
        ]}
      </ItemTable>
      <Show when={hiddenRowsText(rows(), "instances")}>{(text) => <p class="text-sm text-muted-foreground">{text()}</p>}</Show>
      <form class="flex flex-row items-end gap-2" onSubmit={submit}>
        <FormInput
          name="url"
          placeholder="URL"
          required
          value={url()}
          disabled={submitting()}
          onInput={(e) => setUrl(e.currentTarget.value)}
        />
        <FormInput
          name="password"
          type="password"
          placeholder="Password"
          value={password() ?? ""}
          disabled={submitting()}
          onInput={(e) => setPassword(e.currentTarget.value)}
        />
        <UiButton type="submit" disabled={submitting()}>
          {submitting() ? "Connecting..." : "Connect"}
        </UiButton>
      </form>
    </div>
  );
}
