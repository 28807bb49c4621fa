// SPDX-License-Identifier: MIT
// check_names.js - run by the build after it links a module: every name
// that our JavaScript inside the module uses (the EM_JS functions of a C++
// file, a --pre-js file) must be one the module's emscripten defined, or
// one of the browser's own, and every member the page reads from the
// module must be one it exports. emscripten's runtime functions come and go
// between releases (allocateUTF8, exit), and a missing one would otherwise
// be found only in the browser, at the moment the program calls it.
//
//   node check_names.js MODULE.js [host.cpp | pre.js | page.js:NAME]...
//
// page.js:NAME says that page.js holds the module in the variable NAME.
"use strict";

const acorn = require("acorn");
const walk = require("acorn-walk");
const globals = require("acorn-globals");
const fs = require("node:fs");
const path = require("node:path");

const parse = source => acorn.parse(source, {ecmaVersion: "latest", allowAwaitOutsideFunction: true});
// The browser's own names that node lacks.
const browserNames = new Set(["window", "document", "navigator", "self", "location", "ImageData"]);

// The names declared at the top of the module's own scope, where a
// --pre-js file and the EM_JS functions run: the scope that declares Module.
function moduleNames(source) {
    const names = new Set();
    walk.full(parse(source), node => {
        if (!/Function/.test(node.type) || node.body.type !== "BlockStatement") return;
        const top = node.body.body;
        const declares = s => s.type === "VariableDeclaration" ? s.declarations.map(d => d.id.name) :
                              s.type === "FunctionDeclaration" ? [s.id.name] : [];
        if (!top.some(s => declares(s).includes("Module"))) return;
        for (const s of top) for (const name of declares(s)) names.add(name);
        for (const p of node.params) if (p.type === "Identifier") names.add(p.name);
    });
    return names;
}

// The members the module puts on its Module object: Module["NAME"] = ...
function exportedNames(source) {
    const names = new Set();
    walk.simple(parse(source), {
        AssignmentExpression(node) {
            const to = node.left;
            if (to.type === "MemberExpression" && to.object.name === "Module")
                names.add(to.computed ? to.property.value : to.property.name);
        },
    });
    return names;
}

// Each EM_JS (and EM_ASYNC_JS) function of a C++ file: {what, code}, its
// body as a JavaScript function of its parameters.
function emJsFunctions(file) {
    const source = fs.readFileSync(file, "utf8"), found = [];
    const start = /EM_(ASYNC_)?JS\([^,]+,\s*(\w+),\s*\(([^)]*)\),\s*\{/g;
    for (let m; (m = start.exec(source));) {
        let depth = 1, i = start.lastIndex;
        for (; depth > 0 && i < source.length; ++i) depth += source[i] === "{" ? 1 : source[i] === "}" ? -1 : 0;
        const params = m[3].split(",").map(p => p.trim().match(/(\w+)$/)?.[1]).filter(Boolean);
        const body = source.slice(start.lastIndex, i - 1);
        found.push({what: `${path.basename(file)}'s ${m[2]}`,
                    code: `${m[1] ? "async " : ""}function ${m[2]}(${params.join(", ")}) {${body}}`});
    }
    return found;
}

const [modulePath, ...sources] = process.argv.slice(2);
const moduleSource = fs.readFileSync(modulePath, "utf8"), moduleName = path.basename(modulePath);
const defined = moduleNames(moduleSource), exported = exportedNames(moduleSource);
const faults = [];
for (const source of sources) {
    const [file, holder] = source.split(":");
    if (holder) {
        // The page's reads of the module: holder.NAME.
        walk.simple(parse(fs.readFileSync(file, "utf8")), {
            MemberExpression(node) {
                const name = node.computed ? node.property.value : node.property.name;
                if (node.object.name === holder && !exported.has(name))
                    faults.push(`${path.basename(file)} reads ${name} from ${moduleName}, which does not export it`);
            },
        });
        continue;
    }
    const parts = file.endsWith(".js") ? [{what: path.basename(file), code: fs.readFileSync(file, "utf8")}]
                                       : emJsFunctions(file);
    for (const {what, code} of parts)
        for (const {name} of globals(parse(code)))
            if (!defined.has(name) && !(name in globalThis) && !browserNames.has(name))
                faults.push(`${what} uses ${name}, which this emscripten's ${moduleName} does not define`);
}
for (const fault of faults) console.error(`check_names: ${fault}`);
process.exit(faults.length ? 1 : 0);
