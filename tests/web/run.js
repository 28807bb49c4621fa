// SPDX-License-Identifier: MIT
// run.js - runs one of the web edition's test files in the browser named,
// as `node run.js BROWSER FILE` (a name of support.js's BROWSERS): under
// node --test, with GLOBE_BROWSER set. Where that browser is not installed
// the file is skipped, with the reason, and ends with CTest's status for a
// skip, 77.
"use strict";

const childProcess = require("node:child_process");
const support = require("./support.js");

const [browser, file] = process.argv.slice(2);
if (!support.BROWSERS[browser] || !file) {
    console.error(`Usage: node run.js ${Object.keys(support.BROWSERS).join("|")} FILE`);
    process.exit(2);
}
const program = support.browserProgram(browser);
if (program.missing) {
    console.log(`skipped: ${browser} is not installed: ${program.missing}`);
    process.exit(77);
}
const run = childProcess.spawnSync(process.execPath, ["--test", file], {stdio: "inherit",
                                                                     env: {...process.env, GLOBE_BROWSER: browser}});
process.exit(run.status ?? 1);
