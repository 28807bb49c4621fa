// SPDX-License-Identifier: MIT
// rate.test.js - the page paces the programs at 70 frames a second, as the
// VGA scanned them out, whatever the display's own refresh: the frames
// shown over 5 s, counted in the page after a second to settle, come within
// 2 % of 350. CTest runs it alone, so that no other test takes the cores;
// as the machine may still be busy with work of its own, a window that
// falls short is measured again, up to three in all, and every figure is
// reported. A page that paces at any other rate falls short in all three.
"use strict";

const assert = require("node:assert/strict");
const {test} = require("node:test");
const support = require("./support.js");

test("the paced rate is 70 frames a second within 2 % over 5 s", async t => {
    const browser = await support.launch(), server = await support.serve();
    try {
        const page = await support.openPage(browser, server);
        await support.waitForMode(page, "graphics");
        await page.waitForTimeout(1000);
        const rates = [];
        for (let window = 0; window < 3; ++window) {
            const {frames, ms} = await page.evaluate(async () => {
                const first = pageState.run.frameCount, start = performance.now();
                await new Promise(resolve => setTimeout(resolve, 5000));
                return {frames: pageState.run.frameCount - first, ms: performance.now() - start};
            });
            const rate = frames / (ms / 1000);
            rates.push(rate);
            t.diagnostic(`${frames} frames in ${ms.toFixed(1)} ms: ${rate.toFixed(2)} a second`);
            if (Math.abs(rate - 70) <= 70 * 0.02) break;
        }
        assert.ok(Math.abs(rates[rates.length - 1] - 70) <= 70 * 0.02,
                  `frames a second in each window: ${rates.map(r => r.toFixed(2)).join(", ")}`);
        assert.deepEqual(page.errors, []);
    } finally {
        await browser.close();
        await server.close();
    }
});
