import { useQueryClient } from "@tanstack/solid-query";
import toast from "solid-toast";
import { Shell } from "@kestrolune/bridge";
import { authToken, logOut, webServiceUrl, type WebServiceUser } from "@kestrolune/engine";
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuSeparator, DropdownMenuTrigger } from "@kestrolune/ui";
import { ExternalLinkIcon } from "./icons";

export function AccountMenu(props: { user: WebServiceUser }) {
  const queryClient = useQueryClient();
  return (
    <DropdownMenu>
      <DropdownMenuTrigger
        class="flex size-8 items-center justify-center rounded-full bg-neutral-600 text-sm font-semibold"
        title={props.user.email}
      >
        {props.user.email.charAt(0).toUpperCase()}
      </DropdownMenuTrigger>
      <DropdownMenuContent>
        <p class="px-2 py-1.5 text-sm font-bold">{props.user.email}</p>
        <DropdownMenuSeparator />
        <DropdownMenuItem closeOnSelect={false} onSelect={() => void Shell.open(`${webServiceUrl}/credentials`)}>
          Credentials <ExternalLinkIcon class="ml-auto size-4" />
        </DropdownMenuItem>
        <DropdownMenuSeparator />
        <DropdownMenuItem
          onSelect={() => {
            logOut(authToken, queryClient);
            toast.success("Logged out successfully");
          }}
        >
          Log Out
        </DropdownMenuItem>
      </DropdownMenuContent>
    </DropdownMenu>
  );
}
