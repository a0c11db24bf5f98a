// Which listed URLs the panel shows as rows: a list of many thousands (a stored list can be that
// long) would take the page tens of seconds to lay out, so the panel shows the first ones and
// says how many more there are and how many of those are not connected.
import type { WebsocketRecord } from "./context";

export const shownRowLimit = 200;

export interface PanelRows {
  shown: string[];
  /** Listed URLs past the shown ones. */
  hidden: number;
  /** Of the hidden ones, those not connected. */
  hiddenNotConnected: number;
}

export function panelRows(records: Iterable<[string, WebsocketRecord]>, limit = shownRowLimit): PanelRows {
  const rows: PanelRows = { shown: [], hidden: 0, hiddenNotConnected: 0 };
  for (const [url, record] of records) {
    if (rows.shown.length < limit) {
      rows.shown.push(url);
      continue;
    }
    rows.hidden++;
    if (record.state !== "connected") rows.hiddenNotConnected++;
  }
  return rows;
}

/** The line under the table, when URLs are hidden. */
export function hiddenRowsText({ hidden, hiddenNotConnected }: PanelRows): string | undefined {
  if (hidden === 0) return undefined;
  return `${hidden} more listed URLs are not shown; ${hiddenNotConnected} of them are not connected.`;
}
