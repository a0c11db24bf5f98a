// Which listed connections a settings panel shows as rows: a list of many thousands (a stored
// list can be that long) would take the page tens of seconds to lay out, so the panel shows the
// first ones and says how many more there are and how many of those are not connected.

export const shownRowLimit = 200;

export interface PanelRows {
  shown: string[];
  /** Listed entries past the shown ones. */
  hidden: number;
  /** Of the hidden ones, those not connected. */
  hiddenNotConnected: number;
}

export function panelRows(records: Iterable<[string, { type: string }]>, limit = shownRowLimit): PanelRows {
  const rows: PanelRows = { shown: [], hidden: 0, hiddenNotConnected: 0 };
  for (const [key, record] of records) {
    if (rows.shown.length < limit) {
      rows.shown.push(key);
      continue;
    }
    rows.hidden++;
    if (record.type !== "connected") rows.hiddenNotConnected++;
  }
  return rows;
}

/** The line under the table, when entries are hidden; `noun` names them ("URLs"). */
export function hiddenRowsText({ hidden, hiddenNotConnected }: PanelRows, noun = "URLs"): string | undefined {
  if (hidden === 0) return undefined;
  return `${hidden} more listed ${noun} are not shown; ${hiddenNotConnected} of them are not connected.`;
}
