// SPDX-License-Identifier: MIT
// names.test.js - the build's check of the names our JavaScript uses in a
// module (web/check_names.js), on the modules this build made: it passes
// our own sources, and it fails, naming the function and the name, a use of
// a runtime function no emscripten of ours defines (allocateUTF8, which
// emscripten 3.1.69 dropped), a name of no module, and a read of a member
// the module does not export.
"use strict";

const assert = require("node:assert/strict");
const childProcess = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const {test} = require("node:test");
const support = require("./support.js");

const web = path.join(support.sourceDir, "web");
// check_names.js on MODULE with SOURCES: {status, said}.
function check(module, ...sources) {
    const run = childProcess.spawnSync(process.execPath, [path.join(web, "check_names.js"),
                                                          path.join(support.webDir, module), ...sources],
                                       {encoding: "utf8", env: {...process.env, NODE_PATH: "/usr/share/nodejs"}});
    return {status: run.status, said: run.stderr};
}

test("our own sources pass", () => {
    for (const module of ["plasmaglobe.js", "rawglobe.js"])
        assert.deepEqual(check(module, path.join(web, "host.cpp"), path.join(web, "pre.js")), {status: 0, said: ""});
    assert.deepEqual(check("convert.js", `${path.join(web, "picture.js")}:c`), {status: 0, said: ""});
});

test("a name the module does not define, or does not export, fails", () => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), "names-"));
    const write = (name, text) => { fs.writeFileSync(path.join(dir, name), text); return path.join(dir, name); };
    const host = write("host.cpp", 'EM_JS(void, page_name, (char* out, int size), { stringToUTF8(thisProgram, out, size); });\n' +
                                   'EM_JS(const char*, page_old_name, (), { return allocateUTF8(thisProgram); });\n');
    const pre = write("pre.js", "Module.preRun = [function () { noSuchRuntimeName(ENV); }];\n");
    const page = write("page.js", "const c = {}; c._malloc(4); c.HEAPU8.set([1], 0); c.stringToNewUTF8('x');\n");
    try {
        const program = check("plasmaglobe.js", host, pre);
        assert.equal(program.status, 1);
        assert.equal(program.said,
                     "check_names: host.cpp's page_old_name uses allocateUTF8, which this emscripten's plasmaglobe.js does not define\n" +
                     "check_names: pre.js uses noSuchRuntimeName, which this emscripten's plasmaglobe.js does not define\n");
        const converter = check("convert.js", `${page}:c`);
        assert.equal(converter.status, 1);
        assert.equal(converter.said, "check_names: page.js reads stringToNewUTF8 from convert.js, which does not export it\n");
    } finally {
        fs.rmSync(dir, {recursive: true});
    }
});
