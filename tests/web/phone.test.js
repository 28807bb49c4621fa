// SPDX-License-Identifier: MIT
// phone.test.js - the page on a phone, in the browser with a phone's
// screen and touch: it fits the screen's width, with no sideways scroll; a
// tap on the screen is Space, so it ends plasmaglobe; the Escape button and
// a two-finger tap are Escape, which ends rawglobe; and a picture's NAME in
// the address shows the picker that asks for it.
"use strict";

const assert = require("node:assert/strict");
const {describe, test} = require("node:test");
const support = require("./support.js");

const openPage = support.pagesOfOneBrowser();

// The taps, where the driver cannot touch this browser's screen, are left
// undone, with the reason.
const untouchable = !support.BROWSER.touch && `playwright-core cannot touch ${support.browserName}'s screen`;
const phone = query => openPage(query, {device: support.PHONE});
// The page's width and the window's, against the phone's: a page wider than
// the phone makes a phone's browser widen the window to it, zoomed out.
const width = page => page.evaluate(() => ({page: document.documentElement.scrollWidth, window: innerWidth}));

describe("the page on a phone", () => {
    test("fits the phone's width, whatever it shows", async () => {
        const page = await phone({frames: 100});
        const states = [
            ["a program running", () => support.waitForMode(page, "graphics")],
            ["its console after it", () => support.waitForEnd(page)],
            ["the picker", () => page.selectOption("#program", "pair")],
        ];
        for (const [what, reach] of states) {
            await reach();
            const w = await width(page), phoneWidth = support.PHONE.viewport.width;
            assert.ok(w.page <= phoneWidth && w.window === phoneWidth,
                      `${what}: the page is ${w.page} px wide, the window ${w.window}, on a ${phoneWidth} px phone`);
        }
        const tube = await page.evaluate(() => document.getElementById("tube").getBoundingClientRect().width);
        assert.ok(tube > 300, `the screen is ${tube} px wide`);
        await page.close();
    });

    test("a tap on the screen ends plasmaglobe", {skip: untouchable}, async () => {
        const page = await phone();
        await support.waitForMode(page, "graphics");
        await page.tap("#screen");
        await support.waitForEnd(page);
        assert.equal((await support.textRows(page))[1], "Texture map: Zendrel/Corvanex", "its banner, as after a key");
        await page.close();
    });

    // rawglobe ends on Escape alone, so a tap (Space) leaves it turning.
    const escapes = {
        "the Escape button": page => page.tap("#escape"),
        "a tap with two fingers": async page => {
            const box = await page.locator("#screen").boundingBox(), y = box.y + box.height / 2;
            const fingers = [{x: box.x + box.width / 3, y, id: 1}, {x: box.x + box.width * 2 / 3, y, id: 2}];
            const cdp = await page.context().newCDPSession(page);
            await cdp.send("Input.dispatchTouchEvent", {type: "touchStart", touchPoints: fingers});
            await cdp.send("Input.dispatchTouchEvent", {type: "touchEnd", touchPoints: []});
        },
    };
    for (const [how, escape] of Object.entries(escapes))
        test(`${how} ends rawglobe, which a tap does not`, {skip: untouchable}, async () => {
            const page = await phone({program: "rawglobe"});
            await support.waitForMode(page, "graphics");
            await page.tap("#screen");
            await page.waitForFunction(() => pageState.run.keys.length === 0);   // taken by the program
            const frames = await page.evaluate(() => pageState.run.frameCount);
            await page.waitForFunction(n => pageState.run.frameCount > n + 10, frames);
            assert.equal(await page.getAttribute("#monitor", "data-mode"), "graphics", "still turning after a tap");
            await escape(page);
            await support.waitForEnd(page);
            assert.deepEqual(await support.textRows(page), ["320 , 160 : 51204 ", "Texture map: Zendrel\\Corvanex"]);
            assert.equal(await page.isDisabled("#escape"), true, "nothing left to end");
            await page.close();
        });

    test("a picture's NAME in the address shows the picker", async () => {
        const page = await phone({program: "rawglobe", name: "holiday"});
        await page.waitForSelector("#files", {state: "visible"});
        assert.equal(await page.inputValue("#program"), "pair");
        assert.match((await support.textRows(page))[0], /^Pick or drop a picture/);
        assert.equal(await page.evaluate(() => pageState.run), null, "nothing runs until it is given");
        await page.close();
    });
});
