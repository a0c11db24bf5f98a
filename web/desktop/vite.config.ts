import { defineConfig } from "vite";
import solid from "vite-plugin-solid";
import tailwindcss from "@tailwindcss/vite";

export default defineConfig({
  plugins: [solid(), tailwindcss()],
  // The page is served from the host's own scheme at its root.
  base: "/",
  build: { outDir: "dist", emptyOutDir: true, target: "es2022" },
});
