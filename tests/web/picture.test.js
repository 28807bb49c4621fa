// SPDX-License-Identifier: MIT
// picture.test.js - any picture on the globe in the page, in the browser:
// a JPEG picked and a PNG dropped go on the globe, which shows
// what the native rawglobe shows of the pair Save pair downloads; the
// page's pair is close to rawconv's for photos, a gradient and pixel art;
// the picture's EXIF orientation is taken; a picture over rawconv's limits
// is refused in one line as rawconv refuses it, and a file that is no
// picture is refused.
"use strict";

const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const zlib = require("node:zlib");
const {describe, test} = require("node:test");
const support = require("./support.js");
const colour = require("./colour.js");

const dir = fs.mkdtempSync(path.join(os.tmpdir(), "globe-picture-"));
const photos = "/usr/share/xplanet/images";   // Debian's xplanet-images

// A PNG of `depth`-bit samples of `type` (0 grey, 2 RGB), without filters:
// its rows' bytes from `rows`, or, `interlaced`, all zero in the seven
// passes of Adam7.
function png(width, height, depth, type, rows, interlaced = false) {
    const crcTable = Array.from({length: 256}, (_, n) => {
        for (let k = 0; k < 8; ++k) n = n & 1 ? 0xEDB88320 ^ (n >>> 1) : n >>> 1;
        return n >>> 0;
    });
    const chunk = (kind, data) => {
        const body = Buffer.concat([Buffer.from(kind, "latin1"), data]);
        let crc = 0xFFFFFFFF;
        for (const b of body) crc = crcTable[(crc ^ b) & 0xFF] ^ (crc >>> 8);
        const length = Buffer.alloc(4), sum = Buffer.alloc(4);
        length.writeUInt32BE(data.length);
        sum.writeUInt32BE((crc ^ 0xFFFFFFFF) >>> 0);
        return Buffer.concat([length, body, sum]);
    };
    const header = Buffer.alloc(13);
    header.writeUInt32BE(width, 0);
    header.writeUInt32BE(height, 4);
    header.set([depth, type, 0, 0, interlaced ? 1 : 0], 8);
    const stride = w => Math.ceil(w * depth * (type === 2 ? 3 : 1) / 8);
    let raw;
    if (interlaced) {
        let bytes = 0;
        for (const [x0, y0, dx, dy] of [[0, 0, 8, 8], [4, 0, 8, 8], [0, 4, 4, 8], [2, 0, 4, 4], [0, 2, 2, 4], [1, 0, 2, 2],
                                        [0, 1, 1, 2]]) {
            const w = Math.ceil((width - x0) / dx), h = Math.ceil((height - y0) / dy);
            if (w > 0 && h > 0) bytes += h * (1 + stride(w));
        }
        raw = Buffer.alloc(bytes);
    } else {
        raw = Buffer.alloc((stride(width) + 1) * height);
        for (let y = 0; y < height; ++y) rows(y).copy(raw, y * (stride(width) + 1) + 1);
    }
    return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk("IHDR", header),
                          chunk("IDAT", zlib.deflateSync(raw)), chunk("IEND", Buffer.alloc(0))]);
}

// An RGB PNG whose pixel (x, y) is colourAt(x, y).
function rgbPng(width, height, colourAt) {
    return png(width, height, 8, 2, y => {
        const row = Buffer.alloc(width * 3);
        for (let x = 0; x < width; ++x) row.set(colourAt(x, y), x * 3);
        return row;
    });
}

// Hue across, black to white down: more colours than 256, so dithered.
const gradient = rgbPng(640, 320, (x, y) => {
    const hue = x / 640 * 6, f = hue % 1, l = y / 319;
    const rgb = [[1, f, 0], [1 - f, 1, 0], [0, 1, f], [0, 1 - f, 1], [f, 0, 1], [1, 0, 1 - f]][Math.floor(hue)];
    return rgb.map(c => Math.round(255 * (l < 0.5 ? c * l * 2 : c + (1 - c) * (l - 0.5) * 2)));
});
// 32 x 16 pixels in blocks of a dozen colours, enlarged tenfold.
const sprite = [[0, 0, 0], [255, 255, 255], [200, 40, 40], [40, 160, 60], [30, 60, 200], [240, 200, 40],
                [120, 60, 20], [250, 140, 180], [90, 90, 90], [160, 220, 255], [100, 20, 120], [20, 120, 120]];
const pixelArt = rgbPng(32, 16, (x, y) => sprite[((x >> 2) * 7 + (y >> 1) * 3 + ((x ^ y) & 1)) % sprite.length]);

// The Earth with an EXIF block that says to turn it a quarter clockwise.
function turnedJpeg() {
    const jpeg = fs.readFileSync(path.join(photos, "earth.jpg"));
    const tiff = Buffer.from([0x49, 0x49, 0x2A, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0]);
    const app1 = Buffer.concat([Buffer.from([0xFF, 0xE1, 0, 8 + tiff.length]), Buffer.from("Exif\0\0", "latin1"), tiff]);
    return Buffer.concat([jpeg.subarray(0, 2), app1, jpeg.subarray(2)]);
}

const files = {
    "gradient.png": gradient,
    "sprite.png": pixelArt,
    "turned.jpg": turnedJpeg(),
    "wide.png": png(12000, 10000, 1, 0, () => Buffer.alloc(1500)),
    "interlaced.png": png(6000, 6000, 1, 0, null, true),
    "notes.txt": Buffer.from("Not a picture at all.\n"),
    "upright.png": png(1024, 2048, 1, 0, () => Buffer.alloc(128)),
};
for (const [name, bytes] of Object.entries(files)) fs.writeFileSync(path.join(dir, name), bytes);
const picture = name => fs.existsSync(path.join(dir, name)) ? path.join(dir, name) : path.join(photos, name);

const openPage = support.pagesOfOneBrowser(() => fs.rmSync(dir, {recursive: true, force: true}));

// The page with the picture given as a user would, picked with the file
// chooser or dropped onto the screen, smoothed or (`nearest`) not.
async function givePicture(page, file, {how = "pick", nearest = false} = {}) {
    await page.selectOption("#program", "pair");
    if (nearest) await page.check("#nearest");
    if (how === "pick") return page.setInputFiles("#files", file);
    await page.evaluate(({name, bytes}) => {
        const files = new DataTransfer();
        files.items.add(new File([new Uint8Array(bytes)], name));
        document.getElementById("monitor").dispatchEvent(
            new DragEvent("drop", {dataTransfer: files, bubbles: true, cancelable: true}));
    }, {name: path.basename(file), bytes: [...fs.readFileSync(file)]});
}

// The pair Save pair downloads, written to `folder`: {name, raw, pal}.
async function savePair(page, folder) {
    const [files] = await Promise.all([support.downloads(page, 2), page.click("#save")]);
    const saved = {};
    for (const {name, bytes} of files) {
        fs.writeFileSync(path.join(folder, name), bytes);
        saved[path.extname(name).slice(1)] = bytes;
        saved.name = path.basename(name, path.extname(name));
    }
    return saved;
}

// The page's pair for a picture: given, shown, saved.
async function pagePair(file, options = {}) {
    const page = await openPage({frames: 0});
    await support.waitForEnd(page);
    await givePicture(page, file, options);
    await page.waitForSelector('#monitor[data-mode="graphics"], #monitor[data-run="ended"]', {state: "attached"});
    const folder = fs.mkdtempSync(path.join(dir, "saved-"));
    const pair = await savePair(page, folder);
    assert.deepEqual(page.errors, []);
    await page.close();
    return pair;
}

// rawconv's pair for the same picture.
function rawconvPair(file, nearest) {
    const name = path.join(fs.mkdtempSync(path.join(dir, "rawconv-")), "pair");
    const result = support.runNative("rawconv", [...(nearest ? ["--nearest"] : []), file, name]);
    assert.equal(result.status, 0, `rawconv: ${result.stderr}`);
    return {raw: fs.readFileSync(`${name}.raw`), pal: fs.readFileSync(`${name}.pal`)};
}

test("the colour difference is CIEDE2000 as published", () => {
    // Sharma, Wu and Dalal's test pairs, chosen for the formula's hard cases.
    const cases = [
        [[50, 2.6772, -79.7751], [50, 0, -82.7485], 2.0425], [[50, 3.1571, -77.2803], [50, 0, -82.7485], 2.8615],
        [[50, -1.3802, -84.2814], [50, 0, -82.7485], 1.0000], [[50, 0, 0], [50, -1, 2], 2.3669],
        [[50, 2.5, 0], [73, 25, -18], 27.1492], [[50, 2.5, 0], [50, 3.1736, 0.5854], 1.0000],
        [[60.2574, -34.0099, 36.2677], [60.4626, -34.1751, 39.4387], 1.2644],
        [[22.7233, 20.0904, -46.6940], [23.0331, 14.9730, -42.5619], 2.0373],
        [[90.9257, -0.5406, -0.9208], [88.6381, -0.8985, -0.7239], 1.5381],
        [[2.0776, 0.0795, -1.1350], [0.9033, -0.0636, -0.5514], 0.9082],
    ];
    for (const [p, q, want] of cases) assert.equal(colour.deltaE2000(p, q).toFixed(4), want.toFixed(4), `${p} and ${q}`);
});

describe("a picture goes on the globe", () => {
    const cases = [
        {why: "a JPEG photo picked", file: path.join(photos, "earth.jpg"), how: "pick", frames: 40},
        {why: "a PNG dropped, whose name is the sample's", file: path.join(dir, "earth.png"), how: "drop", frames: 25},
    ];
    fs.writeFileSync(path.join(dir, "earth.png"), gradient);
    for (const c of cases)
        test(`${c.why}, shown as the native rawglobe shows the saved pair`, async () => {
            const page = await openPage({frames: c.frames, screenshot: 1});
            await support.waitForEnd(page);
            await givePicture(page, c.file, {how: c.how});
            await support.waitForRun(page, "rawglobe");
            const image = await page.waitForSelector("img#screenshot", {state: "attached"});
            const kept = support.decodePng(support.dataUrlBytes(await image.getAttribute("src")));
            await support.waitForEnd(page);
            const folder = fs.mkdtempSync(path.join(dir, "saved-"));
            const pair = await savePair(page, folder);
            assert.equal(pair.name, path.basename(c.file, path.extname(c.file)), "NAME is the picture's");
            const native = support.nativeScreenshot("rawglobe", [path.join(folder, pair.name)], {frames: c.frames});
            support.assertSamePicture(kept, native, "the globe with the page's pair");
            assert.deepEqual(await support.textRows(page), native.stdout.trimEnd().split("\n"));
            assert.deepEqual(page.errors, []);
            await page.close();
        });
});

describe("the page's pair is close to rawconv's", () => {
    // Each pair seen as the picture it stands for, from a little way off
    // (two ditherings of one colour then look alike): the mean CIEDE2000
    // difference between the two.
    const cases = [
        {file: "earth.jpg", why: "a photo, shrunk"},
        {file: "night.jpg", why: "a dark photo"},
        {file: "sun.jpg", why: "a small photo, enlarged"},
        {file: "hubble.png", why: "a picture with transparent parts, laid on black"},
        {file: "gradient.png", why: "a gradient of more colours than 256"},
        {file: "sprite.png", nearest: true, why: "pixel art, enlarged without smoothing"},
        {file: "smile.png", nearest: true, why: "a small icon without smoothing"},
    ];
    for (const c of cases)
        test(`${c.file}: ${c.why}`, async t => {
            const file = picture(c.file);
            const ours = await pagePair(file, {nearest: c.nearest});
            const theirs = rawconvPair(file, c.nearest);
            assert.deepEqual([...ours.pal.subarray(0, 3)], [0, 0, 0], "colour 0 is black");
            assert.ok(ours.pal.length === 768 && ours.pal.every(v => v <= 63), "256 colours of 6-bit intensities");
            const [p, q] = [ours, theirs].map(pair => colour.pairPicture(pair.raw, pair.pal));
            assert.equal(`${p.width} x ${p.height}`, `${q.width} x ${q.height}`, "rawconv's size");
            const far = colour.meanDifference(colour.seenFromAfar(p), colour.seenFromAfar(q));
            t.diagnostic(`mean CIEDE2000 ${far.toFixed(2)} (pixel for pixel ${colour.meanDifference(p, q).toFixed(2)})`);
            assert.ok(far <= 2.0, `mean CIEDE2000 ${far.toFixed(2)}`);
        });

    test("a photo is turned as its EXIF orientation says", async () => {
        const turned = await pagePair(picture("turned.jpg"));
        const upright = rawconvPair(picture("upright.png"));   // a picture of the turned Earth's shape
        assert.equal(`${turned.raw.readInt16LE(0)} x ${turned.raw.readInt16LE(2)}`,
                     `${upright.raw.readInt16LE(0)} x ${upright.raw.readInt16LE(2)}`);
    });
});

describe("what cannot go on the globe is refused in one line", () => {
    const cases = [
        {file: "wide.png", why: "a picture of more pixels than rawconv reads"},
        {file: "interlaced.png", why: "an interlaced PNG of more pixels than rawconv decodes whole"},
    ];
    for (const c of cases)
        test(`${c.why}, as rawconv refuses it`, async () => {
            const result = support.runNative("rawconv", [picture(c.file), path.join(dir, "refused")]);
            assert.equal(result.status, 1, "rawconv refuses it");
            const line = result.stderr.trimEnd().replace(/^rawconv: /, "globe: ").replace(picture(c.file), c.file);
            const page = await openPage({frames: 0});
            await support.waitForEnd(page);
            await givePicture(page, picture(c.file));
            await page.waitForFunction(() => document.getElementById("text").textContent.startsWith("globe: cannot"));
            support.assertSaid(await support.textRows(page), line);
            assert.equal(await page.getAttribute("#monitor", "data-run"), "ended", "nothing runs");
            assert.equal(await page.isDisabled("#save"), true, "no pair to save");
            await page.close();
        });

    test("a file that is no picture", async () => {
        const page = await openPage({frames: 0});
        await support.waitForEnd(page);
        await givePicture(page, picture("notes.txt"), {how: "drop"});
        await page.waitForFunction(() => document.getElementById("text").textContent.startsWith("globe: cannot"));
        support.assertSaid(await support.textRows(page),
                           "globe: cannot read the picture notes.txt: it is not a picture this browser can decode");
        assert.equal(await page.getAttribute("#monitor", "data-run"), "ended", "nothing runs");
        await page.close();
    });
});
