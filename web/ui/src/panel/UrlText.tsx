import { For } from "solid-js";
import { urlParts } from "./urlParts";

/**
 * A web address in running text. A line breaks inside it only after a slash, otherwise the
 * address moves whole to the next line; its text stays the address, for copying.
 */
export function UrlText(props: { url: string; class?: string }) {
  return (
    <span class={props.class} data-url-text>
      <For each={urlParts(props.url)}>
        {(part, index) => (
          <>
            {index() > 0 && <wbr />}
            <span class="whitespace-nowrap">{part}</span>
          </>
        )}
      </For>
    </span>
  );
}
