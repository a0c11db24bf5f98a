// The GPU programs the web view compiles, watched through Mesa: given a folder in
// MESA_SHADER_DUMP_PATH, it writes the source of every shader it compiles there. Without a GPU
// (Mesa's software renderer, as under Xvfb) a program costs LLVM tens to hundreds of
// milliseconds the first time a kind of drawing shows, during which the frame waits.
import { existsSync, mkdirSync, readdirSync } from "node:fs";

export interface ProgramWatch {
  /** The environment that makes the app write its shaders into the folder. */
  env: Record<string, string>;
  /** The shaders compiled so far, by file name. */
  compiled(): string[];
}

export function watchPrograms(folder: string): ProgramWatch {
  mkdirSync(folder, { recursive: true });
  return {
    env: { MESA_SHADER_DUMP_PATH: folder },
    compiled: () => readdirSync(folder).sort(),
  };
}

/** The shaders compiled between two looks. */
export function compiledSince(watch: ProgramWatch, before: string[]): string[] {
  const known = new Set(before);
  return watch.compiled().filter((name) => !known.has(name));
}

/**
 * Whether the web view draws through Mesa's software renderer: with a GPU render node it paints
 * on the GPU, where a first program is cheap and a test of compiled programs tells nothing.
 */
export function softwareRendering(): boolean {
  return !existsSync("/dev/dri") || !readdirSync("/dev/dri").some((name) => name.startsWith("renderD"));
}
