// The room serves the page as one document with its modules placed one
// after another in a single script, so the modules must keep to the forms
// that allows.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readdirSync, readFileSync } from "node:fs";

const folder = new URL("../", import.meta.url);
const modules = readdirSync(folder).filter((name) => name.endsWith(".js"));

test("modules import only with one-line named imports of modules beside them", () => {
  for (const name of modules) {
    for (const line of readFileSync(new URL(name, folder), "utf8").split("\n")) {
      if (line.startsWith("import")) assert.match(line, /^import \{ [\w, ]+ \} from "\.\/[\w]+\.js";$/, `${name}: ${line}`);
      assert.ok(!line.startsWith("export default") && !line.includes("import("), `${name}: ${line}`);
    }
  }
});

test("no two modules declare the same top-level name", () => {
  const owners = new Map();
  for (const name of modules) {
    const text = readFileSync(new URL(name, folder), "utf8");
    for (const [, declared] of text.matchAll(/^(?:export )?(?:async )?(?:function|class|const|let|var) (\w+)/gm)) {
      assert.ok(!owners.has(declared), `${declared} in ${name} and ${owners.get(declared)}`);
      owners.set(declared, name);
    }
  }
});
