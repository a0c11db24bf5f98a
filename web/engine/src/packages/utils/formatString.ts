export type TemplatePiece = { kind: "text"; text: string } | { kind: "placeholder"; name: string };

/**
 * Cuts a template into text pieces and "{name}" placeholders; "{{" and "}}" stand for single
 * braces outside a placeholder, and an unclosed placeholder's name is kept as text.
 */
export function parseTemplate(template: string): TemplatePiece[] {
  const pieces: TemplatePiece[] = [];
  let buffer = "";
  let inside = false;
  for (let i = 0; i < template.length; i++) {
    const char = template[i]!;
    if (char === "{") {
      if (template[i + 1] === "{") {
        buffer += "{";
        i++;
        continue;
      }
      if (buffer !== "") pieces.push({ kind: "text", text: buffer });
      buffer = "";
      inside = true;
    } else if (char === "}") {
      if (inside) pieces.push({ kind: "placeholder", name: buffer });
      else if (template[i + 1] === "}") {
        buffer += "}";
        i++;
        continue;
      } else pieces.push({ kind: "text", text: buffer });
      buffer = "";
      inside = false;
    } else buffer += char;
  }
  if (buffer !== "") pieces.push({ kind: "text", text: buffer });
  return pieces;
}

/** The distinct placeholder names in order of first use; a name used twice shares one input. */
export function placeholderNames(pieces: readonly TemplatePiece[]): string[] {
  const names = new Set<string>();
  for (const piece of pieces) if (piece.kind === "placeholder") names.add(piece.name);
  return [...names];
}

export function fillTemplate(pieces: readonly TemplatePiece[], value: (name: string) => string): string {
  return pieces.map((piece) => (piece.kind === "text" ? piece.text : value(piece.name))).join("");
}
