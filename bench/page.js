#!/usr/bin/env node
// SPDX-License-Identifier: MIT
// page.js - what the web edition costs beside the native build, in one run,
// in the headless Chromium the web tests drive: each program unpaced
// (fps=0) for FRAMES frames, µs a frame in the page (its graphics-mode
// span) against the native program (GLOBE_FPS=0, GLOBE_VIDEO=none, with
// GLOBE_SIMD=off and with its best path), taken in turns; then each paced
// at 70 frames a second for 10 s, the CPU of all of Chromium's processes.
// Give a second web build (an older one) to measure it in the same run.
// Usage: bench/page.js [BUILD_DIR [WEB_BUILD_DIR [OTHER_WEB_BUILD_DIR]]]
//        (REPEATS, default 5, and FRAMES, default 200000, from the environment)
"use strict";

const childProcess = require("node:child_process");
const fs = require("node:fs");
const path = require("node:path");

const root = path.resolve(__dirname, "..");
const [buildDir = "build", webDir = "build-web", otherWebDir] = process.argv.slice(2);
const repeats = Number(process.env.REPEATS || 5), frames = Number(process.env.FRAMES || 200000);
process.env.GLOBE_BIN_DIR = path.resolve(buildDir, "bin");
process.env.GLOBE_WEB_DIR = path.resolve(webDir);
process.env.GLOBE_SOURCE_DIR = root;
const support = require(path.join(root, "tests", "web", "support.js"));

const programs = [
    {program: "plasmaglobe", args: []},
    {program: "rawglobe", args: [path.join(root, "assets", "earth")]},
];

// µs a frame of the native program, unpaced, over the whole run.
function nativeFrame(program, args, env) {
    const start = process.hrtime.bigint();
    const result = childProcess.spawnSync(path.join(support.binDir, program), args, {
        env: {...process.env, GLOBE_VIDEO: "none", GLOBE_FPS: "0", GLOBE_FRAMES: String(frames), ...env},
        stdio: "ignore",
    });
    if (result.status !== 0) throw new Error(`${program} ended with status ${result.status}`);
    return Number(process.hrtime.bigint() - start) / 1000 / frames;
}

// µs a frame of the page's run, unpaced: from the screen's change to
// graphics mode to its change back to text, as the page saw them. The end
// is awaited inside the page, so that no polling of it takes the page's time.
async function pageFrame(browser, site, program) {
    const page = await browser.newPage({viewport: {width: 1000, height: 800}});
    await page.addInitScript(() => {
        window.benchModes = [];
        window.benchEnded = new Promise(resolve => {
            new MutationObserver(() => {
                const monitor = document.getElementById("monitor"), mode = monitor.dataset.mode;
                if (mode !== window.benchModes.at(-1)?.mode) window.benchModes.push({mode, at: performance.now()});
                if (monitor.dataset.run === "ended" && window.benchModes.some(m => m.mode === "graphics")) resolve();
            }).observe(document, {subtree: true, attributes: true, attributeFilter: ["data-mode", "data-run"]});
        });
    });
    await page.goto(`${site.url}index.html?program=${program}&fps=0&frames=${frames}`);
    const modes = await page.evaluate(() => window.benchEnded.then(() => window.benchModes));
    await page.close();
    const begin = modes.find(m => m.mode === "graphics"), end = modes.findLast(m => m.mode === "text");
    return (end.at - begin.at) * 1000 / frames;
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

async function main() {
    const browser = await support.launch();
    const sites = [{name: webDir, url: (await support.serve(webDir)).url}];
    if (otherWebDir) sites.push({name: otherWebDir, url: (await support.serve(otherWebDir)).url});
    try {
        console.log(`unpaced, µs a frame over ${frames} frames, in turns; the page against native GLOBE_SIMD=off`);
        for (const {program, args} of programs) {
            const runs = {off: [], best: []};
            for (const site of sites) runs[site.name] = [];
            for (let i = 0; i < repeats; ++i) {
                runs.off.push(nativeFrame(program, args, {GLOBE_SIMD: "off"}));
                for (const site of sites) runs[site.name].push(await pageFrame(browser, site, program));
                runs.best.push(nativeFrame(program, args, {}));
            }
            for (const [name, times] of Object.entries(runs)) {
                const label = name === "off" ? "native, GLOBE_SIMD=off" : name === "best" ? "native, its best path"
                                                                         : `page of ${name}`;
                const ratio = name === "off" ? "" : `   median ${fixed(median(times.map((t, k) => t / runs.off[k])), 0)} x`;
                console.log(`  ${program.padEnd(12)} ${label.padEnd(30)} ${times.map(t => fixed(t, 6)).join(" ")}${ratio}`);
            }
        }
        console.log("paced at 70 frames a second for 10 s: all of Chromium's processes, % of a core");
        for (const {program} of programs)
            for (const site of sites) {
                const runs = [];
                for (let i = 0; i < repeats; ++i) runs.push(await pacedCpu(browser, site, program));
                console.log(`  ${program.padEnd(12)} page of ${site.name}: ${runs.map(r => r.total.toFixed(0)).join(" ")}` +
                            `   median ${median(runs.map(r => r.total)).toFixed(0)} %` +
                            `   (last: ${runs.at(-1).kinds}; ${runs.at(-1).fps.toFixed(1)} frames a second)`);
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
