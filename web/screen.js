// SPDX-License-Identifier: MIT
// screen.js - the PC's monitor on the page: the 80 x 25 text screen (light
// grey on black) outside graphics mode, and the 320 x 200 picture in mode
// 13h, both stretched to 4:3 as a VGA monitor showed them, so each pixel is
// 1.2 times as tall as it is wide. The picture is scaled sharply: enlarged
// by whole pixels first, then smoothly the last fraction to fit.
"use strict";

const TEXT_COLUMNS = 80, TEXT_ROWS = 25;

const screenState = {
    rows: [],          // TEXT_ROWS arrays of characters
    row: 0,
    column: 0,
    pixels: null,      // the picture shown: colour indices and 8-bit palette
    palette: null,
    frame: document.createElement("canvas"),   // the picture at its own size
};
screenState.frame.width = 320;
screenState.frame.height = 200;

function screenMonitor() { return document.getElementById("monitor"); }

// Shows the text screen ("text") or the picture ("graphics"). The text
// screen is the console, which keeps its lines across graphics mode as the
// terminal does natively, so a run ends showing all it printed.
function screenSetMode(mode) { screenMonitor().dataset.mode = mode; }

function textClear() {
    screenState.rows = Array.from({length: TEXT_ROWS}, () => []);
    screenState.row = 0;
    screenState.column = 0;
    textShow();
}

// Console output: a line feed moves to the next row, a full row wraps, and
// the screen scrolls up from the bottom row.
function textWrite(text) {
    const s = screenState;
    const newLine = () => {
        s.column = 0;
        if (++s.row === TEXT_ROWS) {
            s.rows.shift();
            s.rows.push([]);
            s.row = TEXT_ROWS - 1;
        }
    };
    for (const c of text) {
        if (c === "\n") newLine();
        else if (c === "\r") s.column = 0;
        else {
            if (s.column === TEXT_COLUMNS) newLine();
            const line = s.rows[s.row];
            while (line.length < s.column) line.push(" ");
            line[s.column++] = c;
        }
    }
    textShow();
}

function textShow() {
    document.getElementById("text").textContent = screenState.rows.map(r => r.join("")).join("\n");
}

// The text screen's cells stretched to fill the monitor, as the picture is.
function textFit() {
    const text = document.getElementById("text"), tube = screenMonitor().firstElementChild;
    text.style.transform = "none";
    const sx = tube.clientWidth / text.offsetWidth, sy = tube.clientHeight / text.offsetHeight;
    text.style.transform = `scale(${sx}, ${sy})`;
}

// A frame from the program: kept, and drawn.
function screenShow(pixels, palette) {
    screenState.pixels = pixels;
    screenState.palette = palette;
    const image = new ImageData(320, 200);
    const rgba = new Uint32Array(image.data.buffer);
    const colours = new Uint32Array(256);
    const little = new Uint8Array(new Uint32Array([1]).buffer)[0] === 1;
    for (let i = 0; i < 256; ++i) {
        const r = palette[i * 3], g = palette[i * 3 + 1], b = palette[i * 3 + 2];
        colours[i] = little ? (0xFF000000 | b << 16 | g << 8 | r) >>> 0 : (r << 24 | g << 16 | b << 8 | 0xFF) >>> 0;
    }
    for (let i = 0; i < 64000; ++i) rgba[i] = colours[pixels[i]];
    screenState.frame.getContext("2d").putImageData(image, 0, 0);
    screenDraw();
}

// The whole-pixel enlargement that just covers the canvas's size on the
// display; the browser then shrinks it smoothly to fit.
function screenDraw() {
    const canvas = document.getElementById("screen");
    const ratio = window.devicePixelRatio || 1;
    const kx = Math.max(1, Math.ceil(canvas.clientWidth * ratio / 320));
    const ky = Math.max(1, Math.ceil(canvas.clientHeight * ratio / 200));
    if (canvas.width !== 320 * kx || canvas.height !== 200 * ky) {
        canvas.width = 320 * kx;
        canvas.height = 200 * ky;
    }
    const context = canvas.getContext("2d");
    context.imageSmoothingEnabled = false;
    context.drawImage(screenState.frame, 0, 0, canvas.width, canvas.height);
}

function screenClearPicture() {
    screenState.pixels = screenState.palette = null;
    screenState.frame.getContext("2d").clearRect(0, 0, 320, 200);
    screenDraw();
}

function screenFullscreen() {
    const monitor = screenMonitor();
    if (document.fullscreenElement) document.exitFullscreen();
    else if (monitor.requestFullscreen) monitor.requestFullscreen().catch(() => {});
}

new ResizeObserver(() => {
    textFit();
    screenDraw();
}).observe(screenMonitor());
textClear();
