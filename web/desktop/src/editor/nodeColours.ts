/** Header colour by the schema's variant, else its type; event nodes when neither is given. */
export function nodeHeaderColour(schema: { variant?: string; type?: string }): string {
  const kind = (schema.variant ?? schema.type ?? "Event").toLowerCase();
  switch (kind) {
    case "exec":
      return "rgb(33, 99, 235)";
    case "base":
      return "rgb(105, 105, 105)";
    case "pure":
      return "rgb(0, 142, 98)";
    default:
      return "rgb(194, 0, 0)";
  }
}

export const FOCUS_COLOUR = "rgb(234, 179, 8)";
export const CANVAS_BACKGROUND = "rgb(38, 38, 38)";
