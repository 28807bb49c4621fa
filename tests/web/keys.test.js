// SPDX-License-Identifier: MIT
// keys.test.js - the page's keys.js, as the web build wrote it, gives every
// key of the console's key table the codes the native table gives it (as
// key_echo --table prints it): with Shift held and without, Ctrl keeping a
// key the browser's.
"use strict";

const assert = require("node:assert/strict");
const childProcess = require("node:child_process");
const fs = require("node:fs");
const path = require("node:path");
const vm = require("node:vm");
const {test} = require("node:test");
const support = require("./support.js");

test("the page's keys are the native key table's", () => {
    const context = {};
    vm.runInNewContext(`${fs.readFileSync(path.join(support.webDir, "keys.js"), "utf8")}\nthis.keyCodes = keyCodes;`, context);
    // Its arrays as this realm's, to compare.
    const page = {keyCodes: event => { const codes = context.keyCodes(event); return codes && [...codes]; }};
    const table = childProcess.execFileSync(path.join(support.binDir, "key_echo"), ["--table"], {encoding: "utf8"})
        .trim().split("\n").map(line => line.split("\t"));
    const shiftOnly = new Set(table.filter(([, name, shift]) => shift === "1").map(([, name]) => name));
    for (const [window, name, shift, codes] of table) {
        if (name === "-") continue;
        const want = codes.split(" ").map(Number);
        const shifts = shift === "1" ? [true] : shiftOnly.has(name) ? [false] : [false, true];
        for (const shiftKey of shifts) {
            assert.deepEqual(page.keyCodes({key: name, shiftKey}), want, `${window} (${name}), shift ${shiftKey}`);
        }
        assert.equal(page.keyCodes({key: name, ctrlKey: true}), null, `${name} with Ctrl`);
    }
});
