import { Match, Switch } from "solid-js";
import { createQuery } from "@tanstack/solid-query";
import { authToken } from "@kestrolune/engine";
import { AccountMenu } from "./AccountMenu";
import { LoginDialog } from "./LoginDialog";
import { userOf } from "./account";
import { apiQueries } from "./apiQueries";

export function AccountArea() {
  const user = createQuery(() => ({
    queryKey: ["getUser"],
    queryFn: () => apiQueries!.getUser().queryFn(),
    enabled: apiQueries !== null && authToken.get() !== null,
  }));
  const signedIn = () => (authToken.get() !== null ? userOf(user.data) : null);
  return (
    <Switch fallback={<LoginDialog />}>
      <Match when={user.isLoading}>
        <div class="size-8 animate-pulse rounded-full bg-neutral-500" />
      </Match>
      <Match when={signedIn()}>{(u) => <AccountMenu user={u()} />}</Match>
    </Switch>
  );
}
