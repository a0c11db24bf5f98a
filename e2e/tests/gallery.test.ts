import { fileURLToPath } from "node:url";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { openPageEntry } from "./support/pageEntry";

const output = fileURLToPath(new URL("../output/", import.meta.url));

let page: Page;
let stop: () => Promise<void>;

beforeAll(async () => {
  const errors: string[] = [];
  const opened = await openPageEntry("gallery.html", errors);
  page = opened.page;
  stop = opened.stop;
  await page.goto(opened.url);
  await page.waitForSelector('[data-testid="gallery"]');
  expect(errors).toEqual([]);
});

afterAll(async () => {
  await stop?.();
});

describe("widget gallery", () => {
  it("renders every button variant at every size, styled by the theme", async () => {
    const buttons = await page.$$eval("button[data-variant]", (els) =>
      els.map((e) => {
        const s = getComputedStyle(e);
        return {
          v: e.getAttribute("data-variant"),
          size: e.getAttribute("data-size"),
          h: e.getBoundingClientRect().height,
          bg: s.backgroundColor,
        };
      }),
    );
    expect(buttons).toHaveLength(6 * 4);
    const md = buttons.find((b) => b.v === "default" && b.size === "md")!;
    const sm = buttons.find((b) => b.v === "default" && b.size === "sm")!;
    expect(md.h).toBe(40);
    expect(sm.h).toBe(32);
    // The primary colour is near white in the dark theme; ghost has no background.
    expect(md.bg).toMatch(/rgb\(25[0-9], 25[0-9], 25[0-9]\)/);
    expect(buttons.find((b) => b.v === "ghost")!.bg).toBe("rgba(0, 0, 0, 0)");
    await page.screenshot({ path: `${output}gallery.png`, fullPage: true });
  });

  it("opens the dialog over an overlay with a labelled close button", async () => {
    await page.click('[data-testid="dialog-trigger"]');
    await page.waitForSelector('[role="dialog"]');
    await page.waitForTimeout(250);
    expect(await page.textContent('[role="dialog"] .sr-only')).toBe("Close");
    await page.screenshot({ path: `${output}gallery-dialog.png` });
    await page.keyboard.press("Escape");
    await page.waitForSelector('[role="dialog"]', { state: "detached" });
    // The dimmed backdrop around it closes it too; a press inside it does not.
    await page.click('[data-testid="dialog-trigger"]');
    await page.click('[role="dialog"] h2');
    expect(await page.locator('[role="dialog"]').count()).toBe(1);
    await page.mouse.click(10, 10);
    await page.waitForSelector('[role="dialog"]', { state: "detached" });
  });

  it("opens the drop-down menu and the select list", async () => {
    await page.click('[data-testid="menu-trigger"]');
    await page.waitForSelector('[role="menu"]');
    await page.waitForTimeout(250);
    await page.screenshot({ path: `${output}gallery-menu.png` });
    await page.keyboard.press("Escape");
    await page.waitForSelector('[role="menu"]', { state: "detached" });

    await page.click('[data-section="Value widgets"] button[aria-haspopup="listbox"]');
    await page.waitForSelector('[role="listbox"] [role="option"]');
    expect(await page.$$eval('[role="listbox"] [role="option"]', (els) => els.map((e) => e.textContent))).toEqual([
      "Apple",
      "Banana",
      "Cherry",
    ]);
    await page.screenshot({ path: `${output}gallery-select.png` });
    await page.keyboard.press("Escape");
  });

  it("opens the suggestion list below a focused text field", async () => {
    await page.focus('[data-testid="suggestions"] input');
    await page.waitForSelector('[role="option"]');
    expect(await page.$$eval('[role="option"]', (els) => els.map((e) => e.textContent))).toEqual(["abc", "abacus", "xyz"]);
    await page.fill('[data-testid="suggestions"] input', "AC");
    await page.waitForFunction(() => document.querySelectorAll('[role="option"]').length === 1);
    expect(await page.textContent('[role="option"]')).toBe("abacus");
    await page.screenshot({ path: `${output}gallery-suggestions.png` });
    await page.keyboard.press("Tab");
  });

  it("edits a type through its chips: Map picked for the Option chip of List<Option<Int>>", async () => {
    const chip = '[data-testid="type-editor"] [data-type-chip="Option"]';
    await page.click(chip);
    await page.waitForSelector('[role="menuitem"]');
    await page.screenshot({ path: `${output}gallery-type-picker.png` });
    await page.click('[role="menuitem"]:text-is("Map")');
    await page.waitForFunction(() => document.querySelector('[data-testid="type-editor"]')?.textContent?.includes("List<Map<Int>>"));
  });

  it("builds a settings panel from the kit: a styled table, state labels, a tooltip and a form that submits on Enter", async () => {
    const panel = '[data-testid="panel-samples"]';
    const states = await page.$$eval(`${panel} [role="status"]`, (els) => els.map((e) => e.textContent));
    expect(states).toEqual(["Connected", "Connecting", "Disconnected (The URL was refused)"]);
    // Classes used only inside web/ui reach the style sheet: the heading row is muted, not white.
    const heading = await page.$eval(`${panel} th`, (e) => getComputedStyle(e).color);
    expect(heading).not.toBe(await page.$eval(`${panel} td`, (e) => getComputedStyle(e).color));

    await page.focus(`${panel} tbody tr:first-child button`);
    await page.waitForSelector('[role="tooltip"]:text-is("Closes the connection and forgets the URL")');
    await page.keyboard.press("Escape");

    const input = `${panel} input[placeholder="WebSocket URL"]`;
    await page.fill(input, "ws://127.0.0.1:9000");
    await page.press(input, "Enter");
    await page.waitForSelector(`${input}:disabled`);
    expect(await page.textContent(`${panel} button[type="submit"]`)).toBe("Adding...");
    await page.screenshot({ path: `${output}gallery-panel.png` });
    await page.waitForSelector(`${input}:enabled`);
    expect(await page.inputValue(input)).toBe("");
    expect(await page.$$eval(`${panel} tbody tr`, (rows) => rows.length)).toBe(4);
  });

  it("breaks the web service's address in the Twitch panel only after a slash, from the panel's narrowest width up", async () => {
    const sample = '[data-testid="twitch-panel-sample"]';
    await page.waitForSelector(`${sample} [data-web-service-unreachable]`);
    /** Each address in the panel, as the lines it is laid out on. */
    const addressLines = () =>
      page.$$eval(`${sample} [data-url-text]`, (addresses) =>
        addresses.map((address) => {
          const lines: string[] = [];
          let lastTop: number | undefined;
          const walker = document.createTreeWalker(address, NodeFilter.SHOW_TEXT);
          for (let node = walker.nextNode(); node; node = walker.nextNode()) {
            for (let i = 0; i < node.textContent!.length; i++) {
              const range = document.createRange();
              range.setStart(node, i);
              range.setEnd(node, i + 1);
              const top = Math.round(range.getBoundingClientRect().top);
              if (top !== lastTop) lines.push("");
              lines[lines.length - 1] += node.textContent![i];
              lastTop = top;
            }
          }
          return lines;
        }),
      );
    const overflow = () => page.$eval(sample, (panel) => panel.scrollWidth - panel.clientWidth);

    let broken = 0;
    // 32rem, the narrowest, then wider, until each address has met the edge of a line.
    for (let width = 512; width <= 800; width += 8) {
      await page.$eval(sample, (panel, px) => (panel.style.width = `${px}px`), width);
      const addresses = await addressLines();
      expect(addresses.map((lines) => lines.join(""))).toEqual([
        "https://web-service.kestrolune.invalid",
        "https://web-service.kestrolune.invalid/credentials",
      ]);
      for (const lines of addresses) {
        for (const line of lines.slice(0, -1)) expect(line, `at ${width} px: ${lines.join(" | ")}`).toMatch(/\/$/);
        if (lines.length > 1) broken++;
      }
      expect(await overflow(), `at ${width} px`).toBe(0);
      if (width === 512) await page.locator(sample).screenshot({ path: `${output}gallery-twitch-panel-narrowest.png` });
    }
    // The widths did make some address wrap.
    expect(broken).toBeGreaterThan(0);
  });

  it("shows an editor per input type, with a removed enum variant reset to the first", async () => {
    expect(await page.textContent('[data-testid="input-enum"]')).toContain('{"variant":"Left"}');
    expect(await page.inputValue('[data-testid="input-int"] input')).toBe("42");
    await page.screenshot({ path: `${output}gallery-values.png`, fullPage: true });
  });
});
