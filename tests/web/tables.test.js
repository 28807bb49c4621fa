// SPDX-License-Identifier: MIT
// tables.test.js - the web build computes every floating-point table the
// programs use exactly as the native build does (the wave and trig tables,
// the sphere's tables for every width and the frames it draws from them at
// a few phases, drawn in the web build by its own vector path at every
// width, their row starts for many heights), fills the plasma's texture as
// the native build does at many phases (by its own vector loops), and the
// jitter generator gives the same numbers: WebAssembly's long double is not
// the x87's 80-bit format, and its C library's rand is another.
"use strict";

const assert = require("node:assert/strict");
const childProcess = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const {test} = require("node:test");
const support = require("./support.js");

// A dump's lines, written to a file: node writes to a pipe in the
// background, and a program that exits at once may leave the end unwritten
// when the reader is slow; to a file it writes before going on.
function dump(command, args) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), "globe-tables-")), file = path.join(dir, "dump");
    const out = fs.openSync(file, "w");
    return new Promise((resolve, reject) => {
        const child = childProcess.spawn(command, args, {stdio: ["ignore", out, "inherit"]});
        child.on("error", reject);
        child.on("exit", status => {
            fs.closeSync(out);
            const lines = fs.readFileSync(file, "latin1").split("\n");
            fs.rmSync(dir, {recursive: true, force: true});
            status === 0 ? resolve(lines) : reject(new Error(`${command} ended with status ${status}`));
        });
    });
}

test("the web build's tables equal the native build's", async () => {
    const [native, web] = await Promise.all([
        dump(path.join(support.binDir, "table_dump"), []),
        dump(process.execPath, [path.join(support.webDir, "tests", "table_dump.js")]),
    ]);
    assert.ok(native.length > 1143, "every width");
    const at = native.findIndex((line, i) => line !== web[i]);
    assert.equal(at, -1, at < 0 ? "" : `native: ${native[at].slice(0, 200)}\nweb:    ${(web[at] || "").slice(0, 200)}`);
    assert.equal(web.length, native.length);
});
