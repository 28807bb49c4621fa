// SPDX-License-Identifier: MIT
// app.test.js - the page as an app a person keeps using, in headless
// Chromium: a program that has ended runs again from its button or a tap;
// the address's settings are controls whose changes run the program again
// and show in the address; the page's own lines break between words on
// the 80 x 25 text screen, whose every row stays one line on a phone; and
// once opened it runs again with no network.
"use strict";

const assert = require("node:assert/strict");
const path = require("node:path");
const {describe, test} = require("node:test");
const support = require("./support.js");

const openPage = support.pagesOfOneBrowser();

const address = page => page.evaluate(() => Object.fromEntries(new URLSearchParams(location.search)));
const earth = path.join(support.sourceDir, "assets", "earth");

// Waits for a run other than `before` to end, and checks the screen it
// kept (screenshot=1) against the native program's for the settings the
// address shows.
async function expectNativeEnd(page, before, why) {
    await page.waitForFunction(before => pageState.run && pageState.run !== before && pageState.run.ended, before);
    const image = await page.waitForSelector("img#screenshot", {state: "attached"});
    const kept = support.decodePng(support.dataUrlBytes(await image.getAttribute("src")));
    const settings = await address(page), program = settings.program || "plasmaglobe";
    const native = support.nativeScreenshot(program, program === "rawglobe" ? [earth] : [], settings);
    support.assertSamePicture(kept, native, why);
}

describe("a program that has ended runs again", () => {
    const ways = [
        {how: "with the Run again button", again: page => page.click("#again")},
        {how: "with a tap on the ended screen", again: page => page.click("#monitor")},
    ];
    for (const w of ways)
        test(w.how, async () => {
            const page = await openPage({program: "rawglobe", name: "earth", frames: 5, screenshot: 1});
            await expectNativeEnd(page, null, "the first run");
            assert.equal(await page.isDisabled("#again"), false, "Run again can be pressed");
            assert.equal(await page.isDisabled("#escape"), true, "Escape has nothing to end");
            const first = await page.evaluate(() => pageState.run);
            await w.again(page);
            await expectNativeEnd(page, first, "the run again");
            assert.deepEqual(await support.textRows(page), ["320 , 160 : 51204 ", "Texture map: Zendrel\\Corvanex"]);
            await page.close();
        });

    test("while it runs, Run again cannot be pressed and a tap is a key", async () => {
        const page = await openPage();
        await support.waitForMode(page, "graphics");
        assert.equal(await page.isDisabled("#again"), true);
        await page.click("#monitor");   // Space, which ends plasmaglobe
        await support.waitForEnd(page);
        assert.equal(await page.isDisabled("#again"), false);
        await page.close();
    });
});

describe("the address's settings are controls", () => {
    // After each change: a new run, which ends with the native picture for
    // the settings the address then shows.
    test("a change runs the program again with it, and the address follows", async () => {
        const page = await openPage({frames: 3, time: 1766200000, screenshot: 1});
        await expectNativeEnd(page, null, "the address's run");
        assert.equal(await page.inputValue("#frames"), "3", "the control shows the address's value");
        const change = async (control, value, shown) => {
            const before = await page.evaluate(() => pageState.run);
            if (control === "#program") await page.selectOption(control, value);
            else {
                await page.fill(control, value);
                await page.press(control, "Enter");
            }
            await expectNativeEnd(page, before, `${control} ${value}`);
            assert.deepEqual(await address(page), shown, `${control} ${value}: the address`);
        };
        await change("#frames", "7", {frames: "7", time: "1766200000", screenshot: "1"});
        await change("#fps", "140", {frames: "7", time: "1766200000", screenshot: "1", fps: "140"});
        await change("#program", "earth", {frames: "7", time: "1766200000", screenshot: "1", fps: "140",
                                           program: "rawglobe", name: "earth"});
        await page.fill("#frames", "");
        await page.press("#frames", "Enter");
        await support.waitForMode(page, "graphics");
        assert.deepEqual(await address(page), {time: "1766200000", screenshot: "1", fps: "140", program: "rawglobe",
                                               name: "earth"}, "an empty control leaves the setting out");
        await page.keyboard.press("Escape");
        await support.waitForEnd(page);
        await page.close();
    });

    test("the address a page shows opens the same program with the same settings", async () => {
        const page = await openPage({frames: 2, screenshot: 1});
        await support.waitForRun(page, "plasmaglobe", {ended: true});
        await page.selectOption("#program", "earth");
        await support.waitForRun(page, "rawglobe", {ended: true});
        const again = await openPage(await address(page));
        await expectNativeEnd(again, null, "the shared address");
        assert.equal(await again.inputValue("#program"), "earth");
        assert.equal(await again.inputValue("#frames"), "2");
        await again.close();
        await page.close();
    });

    test("a picture of one's own asks for its file again when the address is opened", async () => {
        const page = await openPage({frames: 0});
        await support.waitForEnd(page);
        await page.selectOption("#program", "pair");
        assert.deepEqual(await address(page), {frames: "0", program: "rawglobe", name: "picture"});
        assert.equal(await page.isDisabled("#again"), true, "nothing to run again until a picture is given");
        await page.close();
    });
});

describe("the text screen is the 80 x 25 console", () => {
    test("the page's own lines break between words", async () => {
        const page = await openPage({frames: 0});
        await support.waitForEnd(page);
        await page.selectOption("#program", "pair");
        assert.deepEqual(await support.textRows(page), [
            "Pick or drop a picture (PNG, JPEG, GIF, WebP or any other this browser shows),",
            "or the two files NAME.raw and NAME.pal made by rawconv.",
        ]);
        await page.close();
    });

    test("on a phone, each of its 25 rows is one line on the screen, and all of it fits the width", async () => {
        const page = await openPage({frames: 0}, {device: support.PHONE});
        await support.waitForEnd(page);
        // A full screen: 25 rows of 80 columns, as a program could print.
        await page.evaluate(() => {
            textClear();
            for (let row = 0; row < 25; ++row) textWrite(`${String(row).padStart(2, "0")}${"x".repeat(78)}${row < 24 ? "\n" : ""}`);
        });
        const shape = await page.evaluate(() => {
            const text = document.getElementById("text"), tube = document.getElementById("tube").getBoundingClientRect();
            const range = document.createRange(), lines = new Set();
            // Where each character is drawn: one top for each row, one row's
            // characters all at the same top.
            const node = text.firstChild;
            const tops = [];
            for (let row = 0; row < 25; ++row) {
                const rowTops = new Set();
                for (const column of [0, 40, 79]) {
                    const at = row * 81 + column;
                    range.setStart(node, at);
                    range.setEnd(node, at + 1);
                    const r = range.getBoundingClientRect();
                    rowTops.add(Math.round(r.top * 10));
                    lines.add(Math.round(r.top * 10));
                }
                tops.push(rowTops.size);
            }
            const box = text.getBoundingClientRect();
            return {rowsOnOneLine: tops.every(n => n === 1), lines: lines.size, width: box.width, height: box.height,
                    tubeWidth: tube.width, tubeHeight: tube.height};
        });
        assert.ok(shape.rowsOnOneLine, "a row is drawn over more than one line");
        assert.equal(shape.lines, 25, "25 lines on the screen");
        assert.ok(Math.abs(shape.width - shape.tubeWidth) < 1 && Math.abs(shape.height - shape.tubeHeight) < 1,
                  `the console (${shape.width} x ${shape.height}) fills the screen (${shape.tubeWidth} x ${shape.tubeHeight})`);
        await page.close();
    });
});

describe("the page as an app", () => {
    test("it has a manifest with the programs' icon, as a browser needs to install it", async () => {
        const page = await openPage({frames: 0});
        const manifest = await page.evaluate(async () =>
            (await fetch(document.querySelector('link[rel="manifest"]').href)).json());
        assert.equal(manifest.display, "standalone");
        assert.equal(manifest.start_url, "./index.html");
        const large = manifest.icons.find(i => i.sizes === "256x256");
        assert.ok(large, "an icon of 256 px");
        const icon = await page.evaluate(async src => Array.from(new Uint8Array(await (await fetch(src)).arrayBuffer())),
                                         large.src);
        const png = support.decodePng(Buffer.from(icon));
        assert.equal(`${png.width} x ${png.height}`, "256 x 256");
        await page.close();
    });

    test("once opened, it runs with no network: plasmaglobe and the Earth", async () => {
        const page = await openPage({frames: 20, time: 1766200000, screenshot: 1});
        await expectNativeEnd(page, null, "online");
        // Kept once its worker is active and has taken the page over.
        await page.evaluate(() => navigator.serviceWorker.ready);
        await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
        await page.context().setOffline(true);
        await page.reload();
        await expectNativeEnd(page, null, "offline");
        const before = await page.evaluate(() => pageState.run);
        await page.selectOption("#program", "earth");
        await expectNativeEnd(page, before, "the Earth, offline");
        assert.deepEqual(await support.textRows(page), ["320 , 160 : 51204 ", "Texture map: Zendrel\\Corvanex"]);
        assert.deepEqual(page.errors, []);
        await page.close();
    });
});
