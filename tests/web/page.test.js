// SPDX-License-Identifier: MIT
// page.test.js - the web edition's page in the browser (headless Chromium
// or Firefox, as support.js starts it), used as a person would: each program runs and leaves the same picture as natively
// for the same settings, pixel for pixel; its console output shows on the
// text screen; keys reach it; bad settings in the address are refused as
// natively; the screen is 4:3 and sharp; the screenshot and record buttons give their
// files; and a NAME.raw / NAME.pal pair can be picked or dropped.
"use strict";

const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const {describe, test} = require("node:test");
const support = require("./support.js");

const pairDir = fs.mkdtempSync(path.join(os.tmpdir(), "globe-pair-"));
const pair = support.makePair(200, 90);
// The same pair also under the sample's own name, which must not matter.
for (const name of ["stripes", "earth"]) {
    fs.writeFileSync(path.join(pairDir, `${name}.raw`), pair.raw);
    fs.writeFileSync(path.join(pairDir, `${name}.pal`), pair.pal);
}

const openPage = support.pagesOfOneBrowser(() => fs.rmSync(pairDir, {recursive: true, force: true}));

// Gives the page the pair as a user would: picked with the file chooser, or
// dropped onto the page, as NAME.raw and NAME.pal.
async function givePair(page, how, name) {
    if (how === "pick") {
        await page.selectOption("#program", "pair");
        await page.setInputFiles("#files", [`${name}.raw`, `${name}.pal`].map(f => path.join(pairDir, f)));
        return;
    }
    await page.evaluate(({raw, pal, name}) => {
        const files = new DataTransfer();
        files.items.add(new File([new Uint8Array(raw)], `${name}.raw`));
        files.items.add(new File([new Uint8Array(pal)], `${name}.pal`));
        document.getElementById("monitor").dispatchEvent(
            new DragEvent("drop", {dataTransfer: files, bubbles: true, cancelable: true}));
    }, {raw: [...pair.raw], pal: [...pair.pal], name});
}

// The kept screenshot, once the program has left graphics mode.
async function keptScreenshot(page) {
    const image = await page.waitForSelector("img#screenshot", {state: "attached"});
    return support.decodePng(support.dataUrlBytes(await image.getAttribute("src")));
}

// The console lines as the native run printed them; the texture's address
// is the one thing that differs between the two.
function expectedRows(stdout) {
    return stdout.split("\n").filter((line, i, all) => i < all.length - 1 || line).flatMap(support.screenRows);
}
function withoutAddress(rows) { return rows.map(r => r.replace(/^(Alloc:15300  )\d+$/, "$1<address>")); }

describe("each program leaves the native picture for the same settings", () => {
    const cases = [
        {why: "plasmaglobe at one time", program: "plasmaglobe", query: {frames: 200, time: 1766200000}},
        {why: "plasmaglobe at another time, whose jitter differs", program: "plasmaglobe",
         query: {frames: 90, time: 1234567}},
        {why: "plasmaglobe unpaced (fps=0), still handing the browser the processor", program: "plasmaglobe",
         query: {frames: 300, time: 99999, fps: 0}},
        {why: "plasmaglobe opened from the file system", program: "plasmaglobe", fromFile: true,
         query: {frames: 30, time: 1766200000}},
        {why: "rawglobe with the Earth", program: "rawglobe",
         query: {program: "rawglobe", name: "earth", frames: 80}},
        {why: "rawglobe with a pair picked by the user", program: "rawglobe", give: "pick", query: {frames: 40}},
        {why: "rawglobe with a pair dropped onto the page", program: "rawglobe", give: "drop", query: {frames: 111}},
        {why: "rawglobe with a pair picked under the sample's own name, earth", program: "rawglobe", give: "pick",
         as: "earth", query: {frames: 25}},
        {why: "rawglobe with a pair dropped under the sample's own name", program: "rawglobe", give: "drop",
         as: "earth", query: {frames: 12}},
    ];
    for (const c of cases)
        test(c.why, async () => {
            const args = c.give ? [path.join(pairDir, c.as || "stripes")]
                       : c.program === "rawglobe" ? [path.join(support.sourceDir, "assets", "earth")] : [];
            const native = support.nativeScreenshot(c.program, args, c.query);
            const page = await openPage({...c.query, screenshot: 1}, {fromFile: c.fromFile});
            if (c.give) {
                await support.waitForEnd(page);   // the address's own run, plasmaglobe, first
                await givePair(page, c.give, c.as || "stripes");
                await support.waitForRun(page, "rawglobe");
            }
            const kept = await keptScreenshot(page);
            await support.waitForEnd(page);
            support.assertSamePicture(kept, native, "the kept screenshot");
            assert.equal(kept.colourType, 3, "an indexed PNG, as natively");
            assert.deepEqual(kept.chunks.pHYs, native.chunks.pHYs, "the pixels' 5:6 shape");
            support.assertSamePicture(await support.shownPicture(page), native, "the screen as the page shows it");
            assert.deepEqual(withoutAddress(await support.textRows(page)), withoutAddress(expectedRows(native.stdout)),
                             "the console's lines on the text screen");
            assert.deepEqual(page.errors, []);
            await page.close();
        });
});

describe("keys typed into the page reach the program", () => {
    // Chosen on the page, while plasmaglobe runs: the keys then go to the
    // new run, not to the choice.
    test("rawglobe ignores another key; Escape ends it and its banner shows", async () => {
        const page = await openPage();
        await support.waitForMode(page, "graphics");
        await page.selectOption("#program", "earth");
        await page.waitForFunction(() => pageState.run.program === "rawglobe" && pageState.run.frameCount > 0);
        for (const key of ["a", "ArrowLeft", "Enter"]) await page.keyboard.press(key);
        await page.waitForFunction(() => pageState.run.keys.length === 0);   // taken by the program
        const frames = await page.evaluate(() => pageState.run.frameCount);
        await page.waitForFunction(n => pageState.run.frameCount > n + 10, frames);
        assert.equal(await page.getAttribute("#monitor", "data-mode"), "graphics", "still turning");
        await page.keyboard.press("Escape");
        await support.waitForEnd(page);
        assert.equal(await page.getAttribute("#monitor", "data-mode"), "text");
        assert.deepEqual(await support.textRows(page), ["320 , 160 : 51204 ", "Texture map: Zendrel\\Corvanex"]);
        await page.close();
    });

    test("any key ends plasmaglobe", async () => {
        for (const key of ["q", "ArrowUp", "Escape"]) {
            const page = await openPage();
            await support.waitForMode(page, "graphics");
            await page.keyboard.press(key);
            await support.waitForEnd(page);
            const rows = await support.textRows(page);
            assert.match(rows[0], /^Alloc:15300  \d+$/, `${key}: the allocation line`);
            assert.equal(rows[1], "Texture map: Zendrel/Corvanex", `${key}: the banner`);
            await page.close();
        }
    });

    test("keys give the console's codes, as in the window", async () => {
        const page = await openPage({frames: 0});
        const cases = [
            {key: "a", codes: [97], why: "a character is its ASCII code"},
            {key: "A", shift: true, codes: [65], why: "shifted, the capital"},
            {key: "7", codes: [55], why: ""},
            {key: " ", codes: [32], why: "space is a character"},
            {key: "Enter", codes: [13], why: "carriage return"},
            {key: "Escape", codes: [27], why: ""},
            {key: "Backspace", codes: [8], why: ""},
            {key: "Tab", codes: [9], why: ""},
            {key: "Tab", shift: true, codes: [0, 15], why: "Shift+Tab has no character: 0 and its scan code"},
            {key: "ArrowUp", codes: [0, 72], why: "arrows are 0 and their scan code"},
            {key: "ArrowLeft", codes: [0, 75], why: ""},
            {key: "ArrowRight", codes: [0, 77], why: ""},
            {key: "ArrowDown", codes: [0, 80], why: ""},
            {key: "F1", codes: [0, 59], why: "function keys too"},
            {key: "F10", codes: [0, 68], why: ""},
            {key: "F12", codes: [0, 134], why: "the extended keyboard's own codes"},
            {key: "Home", codes: [0, 71], why: ""},
            {key: "Delete", codes: [0, 83], why: ""},
            {key: "Shift", codes: null, why: "a modifier alone is no key press"},
            {key: "r", ctrl: true, codes: null, why: "Ctrl combinations stay the browser's"},
            {key: "é", codes: null, why: "no character outside ASCII"},
        ];
        for (const c of cases) {
            const codes = await page.evaluate(({key, shift, ctrl}) =>
                keyCodes(new KeyboardEvent("keydown", {key, shiftKey: !!shift, ctrlKey: !!ctrl})), c);
            assert.deepEqual(codes, c.codes, `${c.key}${c.shift ? " with Shift" : ""}: ${c.why}`);
        }
        await page.close();
    });
});

describe("bad settings in the address are refused as natively", () => {
    const cases = [
        {query: {fps: "abc"}, variable: "GLOBE_FPS", why: "not a number"},
        {query: {fps: "1001"}, variable: "GLOBE_FPS", why: "above 1000"},
        {query: {frames: "-3"}, variable: "GLOBE_FRAMES", why: "negative"},
        {query: {time: "soon"}, variable: "GLOBE_TIME", why: "not a number"},
        {query: {keys: "5"}, variable: "GLOBE_KEYS", why: "a poll without its code"},
        {query: {keys: "5:97,3:98"}, variable: "GLOBE_KEYS", why: "polls going back"},
        {query: {screenshot: "shot.gif"}, variable: "GLOBE_SCREENSHOT", why: "not a PNG"},
        {query: {frames: "12abc"}, variable: "GLOBE_FRAMES", why: "a number with more after it"},
        {query: {program: "rawglobe", frames: "x"}, variable: "GLOBE_FRAMES", why: "rawglobe refuses alike"},
    ];
    // The native line, with the setting named as the address names it.
    for (const c of cases)
        test(`${new URLSearchParams(c.query)}: ${c.why}`, async () => {
            const [[key, value]] = Object.entries(c.query).filter(([k]) => k !== "program");
            const native = support.runNative(c.query.program || "plasmaglobe", [], {[c.variable]: value});
            assert.equal(native.status, 2, "natively refused");
            const line = native.stderr.trimEnd();
            assert.ok(line.includes(`${c.variable}=`), line);
            const page = await openPage(c.query);
            await support.waitForEnd(page);
            assert.deepEqual(await support.textRows(page), support.screenRows(line.replace(`${c.variable}=`, `${key}=`)));
            assert.equal(await page.evaluate(() => pageState.run.frameCount), 0, "no frame was shown");
            await page.close();
        });

    // The page's own lines break between words.
    const pageCases = [
        {query: {program: "doom"}, rows: ["globe: program=doom is not valid: plasmaglobe or rawglobe"]},
        {query: {fsp: "70"}, rows: ["globe: fsp=70 is not a setting: program, name, fps, frames, time, keys or",
                                    "screenshot"]},
    ];
    for (const c of pageCases)
        test(`${new URLSearchParams(c.query)}: the page's own settings`, async () => {
            const page = await openPage(c.query);
            await support.waitForEnd(page);
            assert.deepEqual(await support.textRows(page), c.rows);
            assert.equal(await page.evaluate(() => pageState.run), null, "no program was started");
            await page.close();
        });
});

describe("a picture of one's own", () => {
    const notAPair = "globe: give a picture, or two files NAME.raw and NAME.pal with the same NAME";
    const huge = Buffer.alloc((1 << 20) + 1);
    const cases = [
        {files: {"stripes.raw": pair.raw}, line: notAPair, why: "the palette missing"},
        {files: {"stripes.raw": pair.raw, "other.pal": pair.pal}, line: notAPair, why: "two names"},
        {files: {"stripes.raw": pair.raw, "stripes.pal": pair.pal, "third.pal": pair.pal}, line: notAPair,
         why: "a third file"},
        {files: {"huge.raw": huge, "huge.pal": pair.pal}, why: "a file too large to be a picture's",
         line: "globe: huge.raw has 1048577 bytes; the page reads files of up to 1048576"},
    ];
    for (const c of cases)
        test(`is refused in one line with ${c.why}`, async () => {
            const page = await openPage({frames: 0});
            await support.waitForEnd(page);
            await page.selectOption("#program", "pair");
            await page.setInputFiles("#files", Object.entries(c.files).map(
                ([name, buffer]) => ({name, mimeType: "application/octet-stream", buffer})));
            await page.waitForFunction(() => document.getElementById("text").textContent.startsWith("globe: "));
            assert.deepEqual(await support.textRows(page), support.screenRows(c.line));
            assert.equal(await page.getAttribute("#monitor", "data-run"), "ended", "nothing runs");
            await page.close();
        });

    test("that does not load ends rawglobe with the loader's line, as natively", async () => {
        const page = await openPage({frames: 0});
        await support.waitForEnd(page);
        await page.selectOption("#program", "pair");
        await page.setInputFiles("#files", [{name: "short.raw", mimeType: "application/octet-stream", buffer: pair.raw.subarray(0, 1000)},
                                            {name: "short.pal", mimeType: "application/octet-stream", buffer: pair.pal}]);
        await support.waitForRun(page, "rawglobe", {ended: true});
        fs.writeFileSync(path.join(pairDir, "short.raw"), pair.raw.subarray(0, 1000));
        fs.writeFileSync(path.join(pairDir, "short.pal"), pair.pal);
        const native = support.runNative("rawglobe", [path.join(pairDir, "short")]);
        assert.deepEqual(await support.textRows(page), expectedRows(native.stdout.replace(/\S*short\.raw/, "short.raw")));
        await page.close();
    });
});

describe("the screen and its buttons", () => {
    // The picture is the canvas's own 320 x 200 pixels, scaled by the
    // browser; scaled sharply, every pixel on the display is one of the
    // palette's colours, where a smooth scaling would blend neighbours.
    test("the screen is 4:3 and sharp, in any window and in full screen", async () => {
        for (const viewport of [{width: 1200, height: 700}, {width: 500, height: 900}]) {
            const page = await openPage({}, {viewport});
            await support.waitForMode(page, "graphics");
            await page.waitForFunction(() => pageState.run.frameCount > 2);
            for (const where of ["window", "full screen"]) {
                if (where === "full screen") {
                    await page.click("#fullscreen");
                    await page.waitForFunction(() => document.fullscreenElement === document.getElementById("monitor"));
                    // Headless Firefox gives the page in full screen its screen's size, larger than the
                    // window set, of which alone a screenshot is taken: the window is made that size.
                    const full = await page.evaluate(() => ({width: innerWidth, height: innerHeight}));
                    if (full.width !== viewport.width || full.height !== viewport.height) await page.setViewportSize(full);
                    await page.waitForFunction(n => pageState.run.frameCount > n + 2, await page.evaluate(() => pageState.run.frameCount));
                }
                const s = await page.evaluate(() => {
                    const tube = document.getElementById("tube").getBoundingClientRect(), canvas = document.getElementById("screen");
                    const shown = canvas.getBoundingClientRect();
                    return {ratio: tube.width / tube.height, width: canvas.width, height: canvas.height,
                            filled: shown.width === tube.width && shown.height === tube.height,
                            palette: [...screenState.picture.palette()],
                            inside: {x: Math.ceil(shown.left), y: Math.ceil(shown.top),
                                     width: Math.floor(shown.right) - Math.ceil(shown.left),
                                     height: Math.floor(shown.bottom) - Math.ceil(shown.top)}};
                });
                const what = `${viewport.width} x ${viewport.height}, ${where}`;
                assert.ok(Math.abs(s.ratio - 4 / 3) < 0.01, `${what}: ratio ${s.ratio}`);
                assert.equal(`${s.width} x ${s.height}`, "320 x 200", `${what}: the canvas holds the screen's pixels`);
                assert.ok(s.filled, `${what}: the picture fills the 4:3 screen`);
                const colours = new Set();
                for (let i = 0; i < 256; ++i) colours.add(s.palette.slice(i * 3, i * 3 + 3).join(","));
                const shot = support.decodePng(await page.screenshot({clip: s.inside}));
                const seen = new Set();
                for (let i = 0; i < shot.width * shot.height; ++i) {
                    const colour = [...shot.rgb.subarray(i * 3, i * 3 + 3)].join(",");
                    if (!colours.has(colour))
                        assert.fail(`${what}: (${i % shot.width}, ${Math.floor(i / shot.width)}) is ${colour}, no colour of the palette`);
                    seen.add(colour);
                }
                assert.ok(seen.size > 20, `${what}: the globe is on the screen (${seen.size} colours)`);
            }
            await page.close();
        }
    });

    // Each frame puts on the canvas only the part that changed: looked at
    // while the program runs, between its frames, the canvas holds the
    // colours of the frame's indices in its palette, pixel for pixel.
    for (const c of [{program: "plasmaglobe", query: {}},
                     {program: "rawglobe", query: {program: "rawglobe", name: "earth"}}])
        test(`${c.program}: the canvas shows each frame whole as it runs`, async () => {
            const page = await openPage(c.query);
            await support.waitForMode(page, "graphics");
            for (let look = 0; look < 5; ++look) {
                await page.waitForFunction(n => pageState.run.drawCount > n, 10 * look + 2);
                const wrong = await page.evaluate(() => {
                    const pixels = screenState.picture.pixels(), palette = screenState.picture.palette();
                    const shown = screenState.frame.getContext("2d").getImageData(0, 0, 320, 200).data;
                    for (let i = 0; i < 64000; ++i) {
                        const want = [...palette.subarray(3 * pixels[i], 3 * pixels[i] + 3), 255];
                        if (want.some((v, k) => shown[4 * i + k] !== v))
                            return `(${i % 320}, ${Math.floor(i / 320)}) is ${[...shown.subarray(4 * i, 4 * i + 4)]}, ` +
                                   `its frame's colour ${want} (frame ${pageState.run.drawCount})`;
                    }
                    return null;
                });
                assert.equal(wrong, null);
            }
            await page.close();
        });

    // At 35 frames a second the VGA scans out each of the program's frames
    // about twice; the page draws each once, and leaves it for the second.
    test("a frame the VGA scans out again is not drawn again", async () => {
        const frames = 60;
        const page = await openPage({fps: 35, frames});
        await support.waitForEnd(page);
        const run = await page.evaluate(() => ({scanned: pageState.run.frameCount, drawn: pageState.run.drawCount}));
        assert.ok(run.drawn <= frames + 1, `${run.drawn} frames drawn of the ${frames} the program drew`);
        assert.ok(run.scanned > run.drawn, `${run.scanned} frames scanned out, ${run.drawn} drawn`);
        await page.close();
    });

    // The frame on the screen as the button is pressed, the same task in
    // the page; once the program has left graphics mode there is no
    // picture on the screen to save, and the button is off.
    test("the screenshot button downloads the frame on the screen, until the program leaves graphics mode", async () => {
        const page = await openPage({frames: 300});
        await support.waitForMode(page, "graphics");
        await page.waitForFunction(() => pageState.run.frameCount > 10);
        const [[download], shown] = await Promise.all([support.downloads(page), page.evaluate(() => {
            const pixels = screenState.picture.pixels(), palette = screenState.picture.palette();
            document.getElementById("shoot").click();
            return Array.from(pixels, i => [...palette.subarray(i * 3, i * 3 + 3)]).flat();
        })]);
        assert.equal(download.name, "plasmaglobe.png");
        const png = support.decodePng(download.bytes);
        support.assertSamePicture(png, {width: 320, height: 200, rgb: Buffer.from(shown)}, "the downloaded screenshot");
        assert.equal(png.colourType, 3, "an indexed PNG, as natively");
        assert.deepEqual([...png.chunks.pHYs], [0, 0, 0, 6, 0, 0, 0, 5, 0], "the pixels' 5:6 shape");
        await support.waitForEnd(page);
        assert.equal(await page.isDisabled("#shoot"), true, "no screenshot of the text screen");
        await page.close();
    });

    // A recording plays back as a video of the screen in its 4:3 shape: its
    // 320 x 200 pixels shown 4:3, as a player that honours its display size
    // shows it (Chromium 320 x 240, Firefox 266 x 200: to a whole pixel);
    // and it is whole, its last frame found and decoded.
    async function assertVideo(page, {name: downloaded, bytes}, name) {
        assert.equal(downloaded, name);
        assert.deepEqual([...bytes.subarray(0, 4)], [0x1A, 0x45, 0xDF, 0xA3], "a WebM file");
        const video = await page.evaluate(async data => {
            const video = document.createElement("video");
            video.muted = true;
            video.src = URL.createObjectURL(new Blob([new Uint8Array(data)], {type: "video/webm"}));
            await new Promise((resolve, reject) => { video.onloadeddata = resolve; video.onerror = reject; });
            video.currentTime = video.duration * 0.9;
            await new Promise((resolve, reject) => { video.onseeked = resolve; video.onerror = reject; });
            // Firefox at times ends the seek before it has the frame there, which draws nothing.
            while (video.readyState < video.HAVE_CURRENT_DATA) await new Promise(requestAnimationFrame);
            const canvas = document.createElement("canvas");
            canvas.width = 320;
            canvas.height = 200;
            canvas.getContext("2d").drawImage(video, 0, 0, 320, 200);
            const rgba = canvas.getContext("2d").getImageData(0, 0, 320, 200).data;
            const lit = rgba.filter((v, i) => i % 4 !== 3 && v > 16).length;
            return {width: video.videoWidth, height: video.videoHeight, duration: video.duration, lit};
        }, [...bytes]);
        assert.ok(Math.abs(video.width - video.height * 4 / 3) < 1 && video.height >= 200,
                  `shown 4:3: ${video.width} x ${video.height}`);
        assert.ok(video.duration > 0.3, `${video.duration} s long`);
        assert.ok(video.lit > 1000, "its last frames show the globe");
    }

    test("the record button records until pressed again", async () => {
        const page = await openPage();
        await support.waitForMode(page, "graphics");
        await page.click("#record");
        assert.equal(await page.textContent("#record"), "Stop recording");
        // 50 frames scanned out, 70 a second at most: over 0.7 s recorded,
        // however slowly the page runs.
        const from = await page.evaluate(() => pageState.run.frameCount);
        await page.waitForFunction(n => pageState.run.frameCount >= n + 50, from);
        const [[download]] = await Promise.all([support.downloads(page), page.click("#record")]);
        await assertVideo(page, download, "plasmaglobe.webm");
        assert.equal(await page.textContent("#record"), "Record");
        await page.close();
    });

    test("a recording ends with graphics mode", async () => {
        const page = await openPage({program: "rawglobe", frames: 100});
        await support.waitForMode(page, "graphics");
        await page.click("#record");
        const [download] = await support.downloads(page);
        await support.waitForEnd(page);
        await assertVideo(page, download, "rawglobe.webm");
        assert.equal(await page.isDisabled("#record"), true, "nothing to record in text mode");
        await page.close();
    });
});
