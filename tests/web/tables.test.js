// SPDX-License-Identifier: MIT
// tables.test.js - the web build computes every floating-point table the
// programs use exactly as the native build does (the wave and trig tables,
// the sphere's tables for every width and the frames it draws from them at
// a few phases, drawn in the web build by its own vector path at every
// width, their row starts for many heights), under node and in the browser,
// whose engine compiles the WebAssembly another way; fills the plasma's
// texture as the native build does at many phases (by its own vector
// loops); and the jitter generator gives the same numbers: WebAssembly's
// long double is not the x87's 80-bit format, and its C library's rand is
// another. The web build's loops are its own vector path's.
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

// The dump's lines as the web build computes them in the browser, whose
// engine compiles the WebAssembly its own way: run in a blank page of the
// server, printed to the page.
async function browserDump() {
    const browser = await support.launch(), server = await support.serve();
    try {
        const page = await browser.newPage();
        return await page.evaluate(url => new Promise((resolve, reject) => {
            const lines = [];
            window.Module = {print: line => lines.push(line), printErr: line => lines.push(`stderr: ${line}`),
                             onExit: status => status === 0 ? resolve([...lines, ""]) : reject(new Error(`status ${status}`))};
            const script = document.createElement("script");
            script.src = url;
            script.onerror = () => reject(new Error(`${url} did not load`));
            document.head.append(script);
        }), `${server.url}tests/table_dump.js`);
    } finally {
        await browser.close();
        await server.close();
    }
}

test("the web build's tables equal the native build's, under node and in the browser", async () => {
    const [native, web, browser] = await Promise.all([
        dump(path.join(support.binDir, "table_dump"), []),
        dump(process.execPath, [path.join(support.webDir, "tests", "table_dump.js")]),
        browserDump(),
    ]);
    assert.ok(native.length > 1143, "every width");
    assert.match(native.shift(), /^vector path /);
    for (const [where, lines] of Object.entries({"under node": web, [`in ${support.browserName}`]: browser})) {
        assert.equal(lines.shift(), "vector path wasm128", `${where}: the loops in WebAssembly's vectors`);
        const at = native.findIndex((line, i) => line !== lines[i]);
        assert.equal(at, -1, at < 0 ? "" : `${where}: line ${at + 1}\nnative: ${native[at].slice(0, 200)}\n` +
                                           `web:    ${(lines[at] || "").slice(0, 200)}`);
        assert.equal(lines.length, native.length, where);
    }
});
