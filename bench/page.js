#!/usr/bin/env node
// SPDX-License-Identifier: MIT
// page.js - what the web edition costs beside the native build, in one run,
// in the headless Chromium the web tests drive. Each program unpaced
// (fps=0): µs a frame of the native program (GLOBE_FPS=0, GLOBE_VIDEO=none;
// GLOBE_SIMD=off, avx2 where the processor has it, and its best path), of
// FRAMES frames minus none; of the page over its graphics-mode span; and
// of the page as a fresh visit sees it: a new page load (in a browser
// context of its own, so nothing compiled is kept) that runs FRAMES
// frames, minus one that runs none, so that the compiling of the wasm (its
// first tier, then the optimised one) is in the figure. The cases are
// taken in turns, REPEATS rounds; each is given with its median and range,
// and the page's with its ratio to native avx2 and off, round by round.
// Then each program paced at 70 frames a second for 10 s, the CPU of all
// of Chromium's processes (PACED=0 leaves that out).
// Give a second web build (an older one) to measure it in the same run.
// Usage: bench/page.js [BUILD_DIR [WEB_BUILD_DIR [OTHER_WEB_BUILD_DIR]]]
//        (REPEATS, default 5, FRAMES, default 200000, and PACED from the environment)
"use strict";

const childProcess = require("node:child_process");
const fs = require("node:fs");
const path = require("node:path");

const root = path.resolve(__dirname, "..");
const [buildDir = "build", webDir = "build-web", otherWebDir] = process.argv.slice(2);
const repeats = Number(process.env.REPEATS || 5), frames = Number(process.env.FRAMES || 200000);
const paced = process.env.PACED !== "0";
process.env.GLOBE_BIN_DIR = path.resolve(buildDir, "bin");
process.env.GLOBE_WEB_DIR = path.resolve(webDir);
process.env.GLOBE_SOURCE_DIR = root;
const support = require(path.join(root, "tests", "web", "support.js"));

const programs = [
    {program: "plasmaglobe", args: []},
    {program: "rawglobe", args: [path.join(root, "assets", "earth")]},
];

// ms the native program takes to run `count` frames unpaced, start-up and
// end included.
function nativeRun(program, args, env, count) {
    const start = process.hrtime.bigint();
    const result = childProcess.spawnSync(path.join(support.binDir, program), args, {
        env: {...process.env, GLOBE_VIDEO: "none", GLOBE_FPS: "0", GLOBE_FRAMES: String(count), ...env},
        stdio: "ignore",
    });
    if (result.status !== 0) throw new Error(`${program} ended with status ${result.status}`);
    return Number(process.hrtime.bigint() - start) / 1e6;
}

// µs a frame of the native program: FRAMES frames minus none.
function nativeFrame(program, args, env) {
    const none = nativeRun(program, args, env, 0);
    return (nativeRun(program, args, env, frames) - none) * 1000 / frames;
}

// The native builds' paths to measure: off, avx2 where this processor has
// it, and the one the program picks itself.
function nativeCases() {
    const cases = [{name: "off", env: {GLOBE_SIMD: "off"}}];
    const avx2 = childProcess.spawnSync(path.join(support.binDir, "plasmaglobe"), [], {
        env: {...process.env, GLOBE_VIDEO: "none", GLOBE_FRAMES: "0", GLOBE_SIMD: "avx2"}, stdio: "ignore",
    });
    if (avx2.status === 0) cases.push({name: "avx2", env: {GLOBE_SIMD: "avx2"}});
    cases.push({name: "best", env: {}});
    return cases;
}

// Watches the page from its first script on for its changes of mode, each
// with its moment, and resolves window.benchEnded once the run has ended
// after graphics mode, with that moment (ms from the page's navigation). A
// run of no frames may enter graphics mode and leave it before the
// observer is called: the changes' old values still show it.
function watchModes() {
    window.benchModes = [];
    window.benchEnded = new Promise(resolve => {
        let graphics = false;
        new MutationObserver(records => {
            const monitor = document.getElementById("monitor"), mode = monitor.dataset.mode, at = performance.now();
            graphics ||= mode === "graphics" || records.some(r => r.attributeName === "data-mode" && r.oldValue === "graphics");
            if (mode !== window.benchModes.at(-1)?.mode) window.benchModes.push({mode, at});
            if (monitor.dataset.run === "ended" && graphics) resolve(at);
        }).observe(document, {subtree: true, attributes: true, attributeOldValue: true,
                              attributeFilter: ["data-mode", "data-run"]});
    });
}

const pageAddress = (site, program, count) => `${site.url}index.html?program=${program}&fps=0&frames=${count}`;

// µs a frame of the page's run, unpaced: from the screen's change to
// graphics mode to its change back to text, as the page saw them. The end
// is awaited inside the page, so that no polling of it takes the page's time.
async function pageFrame(browser, site, program) {
    const page = await browser.newPage({viewport: {width: 1000, height: 800}});
    await page.addInitScript(watchModes);
    await page.goto(pageAddress(site, program, frames));
    const modes = await page.evaluate(() => window.benchEnded.then(() => window.benchModes));
    await page.close();
    const begin = modes.find(m => m.mode === "graphics"), end = modes.findLast(m => m.mode === "text");
    return (end.at - begin.at) * 1000 / frames;
}

// ms from a fresh visit's navigation to the end of its run of `count` frames.
async function pageVisit(browser, site, program, count) {
    const context = await browser.newContext({viewport: {width: 1000, height: 800}});
    const page = await context.newPage();
    await page.addInitScript(watchModes);
    await page.goto(pageAddress(site, program, count));
    const ended = await page.evaluate(() => window.benchEnded);
    await context.close();
    return ended;
}

// µs a frame as a fresh visit sees it: FRAMES frames minus none.
async function pageFreshFrame(browser, site, program) {
    const none = await pageVisit(browser, site, program, 0);
    return (await pageVisit(browser, site, program, frames) - none) * 1000 / frames;
}

// The process ids of every process below this one (Chromium's).
function descendants() {
    const parents = new Map();
    for (const entry of fs.readdirSync("/proc")) {
        if (!/^\d+$/.test(entry)) continue;
        try {
            const stat = fs.readFileSync(`/proc/${entry}/stat`, "latin1");
            parents.set(Number(entry), Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]));
        } catch {}
    }
    const found = new Set([process.pid]);
    for (let grew = true; grew;) {
        grew = false;
        for (const [pid, parent] of parents)
            if (found.has(parent) && !found.has(pid)) {
                found.add(pid);
                grew = true;
            }
    }
    found.delete(process.pid);
    return [...found];
}

// Each of Chromium's processes: its kind and its user + system CPU in ticks.
function cpuTicks() {
    const ticks = new Map();
    for (const pid of descendants()) {
        try {
            const stat = fs.readFileSync(`/proc/${pid}/stat`, "latin1");
            const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
            const cmdline = fs.readFileSync(`/proc/${pid}/cmdline`, "latin1");
            const kind = (cmdline.match(/--type=([a-z-]+)/) || [, "browser"])[1];
            ticks.set(pid, {kind, ticks: Number(fields[11]) + Number(fields[12])});
        } catch {}
    }
    return ticks;
}

// % of a core all of Chromium's processes take while the page paces
// `program` at 70 frames a second, each kind of process's part, and the
// frames a second the page was handed.
async function pacedCpu(browser, site, program) {
    const page = await browser.newPage({viewport: {width: 1000, height: 800}});
    await page.goto(`${site.url}index.html?program=${program}`);
    await support.waitForMode(page, "graphics");
    await page.waitForTimeout(2000);
    const hz = Number(childProcess.execFileSync("getconf", ["CLK_TCK"], {encoding: "latin1"}));
    const shownBefore = await page.evaluate(() => pageState.run.frameCount);
    const before = cpuTicks(), start = process.hrtime.bigint();
    await page.waitForTimeout(10000);
    const after = cpuTicks(), seconds = Number(process.hrtime.bigint() - start) / 1e9;
    const shown = await page.evaluate(() => pageState.run.frameCount) - shownBefore;
    await page.close();
    const kinds = {};
    let total = 0;
    for (const [pid, {kind, ticks}] of after) {
        const used = ticks - (before.get(pid)?.ticks || 0);
        kinds[kind] = (kinds[kind] || 0) + used;
        total += used;
    }
    const percent = t => t / hz / seconds * 100;
    return {total: percent(total), fps: shown / seconds,
            kinds: Object.entries(kinds).filter(([, t]) => t > 0).sort((a, b) => b[1] - a[1])
                       .map(([kind, t]) => `${kind} ${percent(t).toFixed(0)} %`).join(", ")};
}

const median = values => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const fixed = (value, width) => value.toFixed(2).padStart(width);
// A figure's median and range over the rounds.
const summary = values => `median ${fixed(median(values), 5)} (${Math.min(...values).toFixed(2)}–${Math.max(...values).toFixed(2)})`;

async function main() {
    const browser = await support.launch();
    const sites = [{name: webDir, url: (await support.serve(webDir)).url}];
    if (otherWebDir) sites.push({name: otherWebDir, url: (await support.serve(otherWebDir)).url});
    const natives = nativeCases();
    try {
        console.log(`unpaced, µs a frame over ${frames} frames, ${repeats} rounds in turns; the page's ratios to native ` +
                    `round by round`);
        for (const {program, args} of programs) {
            // Each case: its label and how one round measures it.
            const cases = [];
            natives.forEach((n, i) => {
                cases.push({label: `native, ${n.name === "best" ? "its best path" : `GLOBE_SIMD=${n.name}`}`, native: n.name,
                            measure: async () => nativeFrame(program, args, n.env)});
                // The page's cases between the native ones, so that each
                // is taken beside them.
                if (i === 0) for (const site of sites)
                    cases.push({label: `page of ${site.name}, graphics mode`, measure: () => pageFrame(browser, site, program)});
                if (i === 1) for (const site of sites)
                    cases.push({label: `page of ${site.name}, fresh visit`, measure: () => pageFreshFrame(browser, site, program)});
            });
            for (const c of cases) c.times = [];
            for (let i = 0; i < repeats; ++i)
                for (const c of cases) c.times.push(await c.measure());
            const byNative = Object.fromEntries(cases.filter(c => c.native).map(c => [c.native, c.times]));
            for (const c of cases) {
                let ratios = "";
                if (!c.native)
                    for (const name of ["avx2", "off"].filter(n => byNative[n]))
                        ratios += `   ÷ ${name}: ${summary(c.times.map((t, k) => t / byNative[name][k]))} x`;
                console.log(`  ${program.padEnd(12)} ${c.label.padEnd(38)} ${c.times.map(t => fixed(t, 6)).join(" ")}` +
                            `   ${summary(c.times)}${ratios}`);
            }
        }
        if (paced) {
            console.log("paced at 70 frames a second for 10 s: all of Chromium's processes, % of a core");
            for (const {program} of programs)
                for (const site of sites) {
                    const runs = [];
                    for (let i = 0; i < repeats; ++i) runs.push(await pacedCpu(browser, site, program));
                    console.log(`  ${program.padEnd(12)} page of ${site.name}: ${runs.map(r => r.total.toFixed(0)).join(" ")}` +
                                `   median ${median(runs.map(r => r.total)).toFixed(0)} %` +
                                `   (last: ${runs.at(-1).kinds}; ${runs.at(-1).fps.toFixed(1)} frames a second)`);
                }
        }
    } finally {
        await browser.close();
    }
    process.exit(0);
}

main().catch(error => {
    console.error(`bench/page.js: ${error.message}`);
    process.exit(1);
});
