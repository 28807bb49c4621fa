// SPDX-License-Identifier: MIT
// support.js - what the web edition's tests share: the page served by a
// local static server or opened from the file system, in headless Chromium
// or Firefox (GLOBE_BROWSER) driven by playwright-core; the native programs
// run for the same settings; and a PNG decoder, so that pictures are
// compared colour for colour. The folders come from CTest: GLOBE_WEB_DIR
// (the web build), GLOBE_BIN_DIR (the native programs) and GLOBE_SOURCE_DIR.
"use strict";

const assert = require("node:assert/strict");
const childProcess = require("node:child_process");
const fs = require("node:fs");
const http = require("node:http");
const os = require("node:os");
const path = require("node:path");
const zlib = require("node:zlib");
const {after, before} = require("node:test");
const {chromium, firefox} = require("playwright-core");

const webDir = process.env.GLOBE_WEB_DIR, binDir = process.env.GLOBE_BIN_DIR, sourceDir = process.env.GLOBE_SOURCE_DIR;
if (!webDir || !binDir || !sourceDir) throw new Error("run through CTest, which sets GLOBE_WEB_DIR, GLOBE_BIN_DIR and GLOBE_SOURCE_DIR");
if (!fs.existsSync(path.join(webDir, "index.html"))) throw new Error(`no web edition in ${webDir}: make web builds it`);

// The files a page downloads, as playwright-core reports them, each handed
// to `took`; it returns what stops the reports.
function reportedDownloads(page, took) {
    const report = async download => took({name: download.suggestedFilename(), bytes: fs.readFileSync(await download.path())});
    page.on("download", report);
    return () => page.off("download", report);
}

// The files a page downloads, read from the folder the browser saves them
// in: playwright-core reports no download in Firefox that the page starts
// itself (a link to a blob, clicked), which Firefox ties to no navigation.
// Firefox writes each to a file of its own ending in ".part", then puts it
// in place of an empty one of its name; so a download is whole once no
// ".part" file is left and its file is not empty. Each is taken out of the
// folder, so that the next of the same name keeps that name.
function savedDownloads(page, took) {
    const folder = page.context().browser().downloadsFolder;
    let stopped = false;
    const look = () => {
        const names = fs.readdirSync(folder);
        if (names.some(name => name.endsWith(".part"))) return;
        for (const name of names.sort()) {
            if (stopped) return;
            const file = path.join(folder, name);
            try {
                const bytes = fs.readFileSync(file);
                if (bytes.length === 0) continue;
                fs.rmSync(file);
                took({name, bytes});
            } catch {}   // renamed as it was read: its rename is looked at next
        }
    };
    const watcher = fs.watch(folder, look);
    return () => {
        stopped = true;
        watcher.close();
    };
}

// The browsers the tests run in, each as it is installed: the variable
// that names its program, else the names looked for on PATH; how
// playwright-core starts it (Chromium's flags keep it from reaching out to
// the network; Firefox is driven over WebDriver BiDi, playwright-core's
// moz-firefox channel, as the browser itself is and not a build made for
// playwright, with a profile that keeps it off the network); how its
// downloads are read; and whether the driver can touch its screen
// (playwright-core's taps do nothing over WebDriver BiDi).
const BROWSERS = {
    chromium: {
        variable: "GLOBE_CHROMIUM", names: ["chromium", "chromium-browser"], driver: chromium,
        options: {args: ["--disable-background-networking", "--disable-component-update", "--no-first-run",
                         "--disable-sync", "--disable-quic", "--disable-gpu", "--autoplay-policy=no-user-gesture-required"]},
        downloads: reportedDownloads, touch: true,
    },
    firefox: {
        variable: "GLOBE_FIREFOX", names: ["firefox-esr", "firefox"], driver: firefox, options: {channel: "moz-firefox"},
        downloads: savedDownloads, touch: false,
    },
};

// The browser of this run: GLOBE_BROWSER, chromium by default.
const browserName = process.env.GLOBE_BROWSER || "chromium";
const BROWSER = BROWSERS[browserName];
if (!BROWSER) throw new Error(`GLOBE_BROWSER=${browserName}: ${Object.keys(BROWSERS).join(" or ")}`);

// The browser's program: {path}, or {missing: why there is none}.
function browserProgram(name = browserName) {
    const {variable, names} = BROWSERS[name];
    const runs = file => {
        try {
            fs.accessSync(file, fs.constants.X_OK);
            return fs.statSync(file).isFile();
        } catch {
            return false;
        }
    };
    if (process.env[variable])
        return runs(process.env[variable]) ? {path: process.env[variable]}
                                           : {missing: `${variable}=${process.env[variable]} is no program`};
    for (const dir of (process.env.PATH || "").split(path.delimiter))
        for (const file of names)
            if (runs(path.join(dir, file))) return {path: path.join(dir, file)};
    return {missing: `no ${names.join(" or ")} on PATH (or set ${variable})`};
}

// The browser, headless, saving downloads in a folder of its own, removed
// as it closes.
async function launch() {
    const program = browserProgram();
    if (program.missing) throw new Error(program.missing);
    const downloadsFolder = fs.mkdtempSync(path.join(os.tmpdir(), "globe-downloads-"));
    const launched = await BROWSER.driver.launch({executablePath: program.path, downloadsPath: downloadsFolder,
                                                  ...BROWSER.options});
    launched.downloadsFolder = downloadsFolder;
    launched.on("disconnected", () => fs.rmSync(downloadsFolder, {recursive: true, force: true}));
    return launched;
}

// The next `count` files the page downloads, each {name, bytes}, in the
// order they end; asked for before what starts them. Downloads that have
// not all come in 30 s fail the test.
function downloads(page, count = 1) {
    return new Promise((resolve, reject) => {
        const files = [];
        const late = setTimeout(() => {
            stop();
            reject(new Error(`${files.length} of ${count} downloads in 30 s`));
        }, 30000);
        const stop = BROWSER.downloads(page, file => {
            if (files.push(file) < count) return;
            stop();
            clearTimeout(late);
            resolve(files);
        });
    });
}

const CONTENT_TYPES = {".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".png": "image/png",
                       ".webmanifest": "application/manifest+json"};

// The web build folder (or another) over HTTP on a loopback port of its own.
async function serve(folder = webDir) {
    const root = path.resolve(folder);
    const server = http.createServer((request, response) => {
        const name = decodeURIComponent(new URL(request.url, "http://localhost").pathname);
        const file = path.join(root, name === "/" ? "index.html" : name);
        if (!file.startsWith(root + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
            response.writeHead(404).end();
            return;
        }
        response.writeHead(200, {"Content-Type": CONTENT_TYPES[path.extname(file)] || "application/octet-stream"});
        fs.createReadStream(file).pipe(response);
    });
    await new Promise(resolve => server.listen(0, "127.0.0.1", resolve));
    return {url: `http://127.0.0.1:${server.address().port}/`, close: () => new Promise(r => server.close(r))};
}

// A phone's screen, in CSS pixels, touched instead of clicked.
const PHONE = {viewport: {width: 390, height: 844}, deviceScaleFactor: 3, isMobile: true, hasTouch: true};

// The page with `query` (an object of address settings), from the server
// or, with `fromFile`, straight from the file system; in a window of
// `viewport`, or on `device` (such as PHONE). Errors on the page fail the
// test that opened it.
async function openPage(browser, server, query = {}, {fromFile = false, viewport, device} = {}) {
    const page = await browser.newPage({viewport: viewport || {width: 1000, height: 800}, ...device,
                                        acceptDownloads: true});
    page.errors = [];
    page.on("pageerror", error => page.errors.push(error.message));
    const search = new URLSearchParams(query).toString();
    const base = fromFile ? `file://${path.resolve(webDir)}/index.html` : `${server.url}index.html`;
    await page.goto(search ? `${base}?${search}` : base);
    return page;
}

// For the test file that calls it: one browser and one server, started
// before its tests and closed after them (then `cleanUp`, when given); it
// returns openPage for them.
function pagesOfOneBrowser(cleanUp) {
    let browser, server;
    before(async () => {
        browser = await launch();
        server = await serve();
    });
    after(async () => {
        await browser?.close();
        await server?.close();
        cleanUp?.();
    });
    return (query, options) => openPage(browser, server, query, options);
}

function waitForMode(page, mode) { return page.waitForSelector(`#monitor[data-mode="${mode}"]`, {state: "attached"}); }
function waitForEnd(page) { return page.waitForSelector('#monitor[data-run="ended"]', {state: "attached"}); }

// Waits for a run of `program` to have started (and, with `ended`, to have
// ended): read off the page's own state, since a run that ends at once is
// "running" on the screen for too short a moment to be seen.
function waitForRun(page, program, {ended = false} = {}) {
    return page.waitForFunction(([p, e]) => pageState.run?.program === p && (!e || pageState.run.ended), [program, ended]);
}

// The text screen's rows, without the empty ones below the last line.
async function textRows(page) {
    const rows = (await page.textContent("#text")).split("\n");
    while (rows.length && rows[rows.length - 1] === "") rows.pop();
    return rows;
}

// A console line as the 80-column text screen shows it.
function screenRows(line) {
    const rows = [];
    for (let i = 0; i < line.length; i += 80) rows.push(line.slice(i, i + 80));
    return rows.length ? rows : [""];
}

// Asserts the text screen's rows say `line` as the page says its own: broken
// between words, every row as full as the next word allows.
function assertSaid(rows, line) {
    assert.equal(rows.join(" "), line, "the rows say the line");
    rows.forEach((row, i) => {
        assert.ok(row.length <= 80, `row ${i} is ${row.length} columns`);
        if (i + 1 < rows.length)
            assert.ok(row.length + 1 + rows[i + 1].split(" ")[0].length > 80, `row ${i} had room for the next word`);
    });
}

function runNative(program, args = [], env = {}) {
    const result = childProcess.spawnSync(path.join(binDir, program), args, {
        env: {...process.env, GLOBE_VIDEO: "none", GLOBE_CLOCK: "virtual", ...env},
        encoding: "latin1", timeout: 60000,
    });
    assert.equal(result.error, undefined, `${program} could not run`);
    return result;
}

// The screenshot the native program writes for the same settings, decoded.
function nativeScreenshot(program, args, settings) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), "globe-web-"));
    try {
        const file = path.join(dir, "native.png");
        const env = {GLOBE_SCREENSHOT: file};
        for (const [key, variable] of Object.entries({frames: "GLOBE_FRAMES", time: "GLOBE_TIME", keys: "GLOBE_KEYS"}))
            if (settings[key] !== undefined) env[variable] = String(settings[key]);
        const result = runNative(program, args, env);
        assert.equal(result.status, 0, `native ${program}: ${result.stderr}`);
        return {...decodePng(fs.readFileSync(file)), stdout: result.stdout};
    } finally {
        fs.rmSync(dir, {recursive: true, force: true});
    }
}

// A PNG's size, chunks and pixels as red, green, blue bytes; indexed and
// truecolour pictures of 8 bits, every filter.
function decodePng(bytes) {
    assert.deepEqual([...bytes.subarray(0, 8)], [137, 80, 78, 71, 13, 10, 26, 10], "a PNG signature");
    const chunks = {};
    const data = [];
    for (let at = 8; at < bytes.length;) {
        const length = bytes.readUInt32BE(at), type = bytes.toString("latin1", at + 4, at + 8);
        const body = bytes.subarray(at + 8, at + 8 + length);
        if (type === "IDAT") data.push(body);
        else chunks[type] = body;
        at += 12 + length;
    }
    const width = chunks.IHDR.readUInt32BE(0), height = chunks.IHDR.readUInt32BE(4);
    const depth = chunks.IHDR[8], colourType = chunks.IHDR[9];
    assert.equal(depth, 8, "8 bits a sample");
    const channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colourType];
    const stride = width * channels, raw = zlib.inflateSync(Buffer.concat(data));
    const samples = Buffer.alloc(stride * height);
    for (let y = 0; y < height; ++y) {
        const filter = raw[y * (stride + 1)], line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
        for (let x = 0; x < stride; ++x) {
            const a = x >= channels ? samples[y * stride + x - channels] : 0;
            const b = y > 0 ? samples[(y - 1) * stride + x] : 0;
            const c = x >= channels && y > 0 ? samples[(y - 1) * stride + x - channels] : 0;
            const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
            const predictor = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
            samples[y * stride + x] = (line[x] + predictor) & 0xFF;
        }
    }
    const rgb = Buffer.alloc(width * height * 3);
    for (let i = 0; i < width * height; ++i)
        for (let k = 0; k < 3; ++k)
            rgb[i * 3 + k] = colourType === 3 ? chunks.PLTE[samples[i] * 3 + k]
                           : colourType === 0 || colourType === 4 ? samples[i * channels]
                           : samples[i * channels + k];
    return {width, height, colourType, chunks, rgb};
}

function dataUrlBytes(url) {
    assert.match(url, /^data:image\/png;base64,/);
    return Buffer.from(url.slice(url.indexOf(",") + 1), "base64");
}

// Asserts two pictures are the same colour for colour, naming the first
// pixel that is not.
function assertSamePicture(got, want, what) {
    assert.equal(`${got.width} x ${got.height}`, `${want.width} x ${want.height}`, `${what}: size`);
    const at = got.rgb.findIndex((v, i) => v !== want.rgb[i]);
    if (at >= 0) {
        const pixel = Math.floor(at / 3), colour = p => [...p.rgb.subarray(pixel * 3, pixel * 3 + 3)].join(",");
        assert.fail(`${what}: pixel (${pixel % got.width}, ${Math.floor(pixel / got.width)}) is ${colour(got)}, ` +
                    `natively ${colour(want)}`);
    }
}

// What the page's own screen holds, as a picture.
async function shownPicture(page) {
    const rgba = await page.evaluate(() => Array.from(
        screenState.frame.getContext("2d").getImageData(0, 0, 320, 200).data));
    const rgb = Buffer.alloc(320 * 200 * 3);
    for (let i = 0; i < 320 * 200; ++i) for (let k = 0; k < 3; ++k) rgb[i * 3 + k] = rgba[i * 4 + k];
    return {width: 320, height: 200, rgb};
}

// A NAME.raw / NAME.pal pair made here: a w x h picture whose every column
// and row differ, in 256 distinct colours.
function makePair(w, h) {
    const raw = Buffer.alloc(4 + w * h);
    raw.writeInt16LE(w, 0);
    raw.writeInt16LE(h, 2);
    for (let y = 0; y < h; ++y) for (let x = 0; x < w; ++x) raw[4 + y * w + x] = (x * 3 + y * 7) & 0xFF;
    const pal = Buffer.alloc(768);
    for (let i = 0; i < 256; ++i) pal.set([i >> 2, 63 - (i >> 2), (i * 5) & 63], i * 3);
    return {raw, pal};
}

module.exports = {
    webDir, binDir, sourceDir, BROWSERS, browserName, BROWSER, browserProgram, PHONE, launch, downloads, serve, openPage,
    pagesOfOneBrowser, waitForMode, waitForEnd, waitForRun, textRows, screenRows, assertSaid, runNative,
    nativeScreenshot, decodePng, dataUrlBytes, assertSamePicture, shownPicture, makePair,
};
