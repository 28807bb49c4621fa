// SPDX-License-Identifier: MIT
// screen.js - the PC's monitor on the page: the 80 x 25 text screen (light
// grey on black) outside graphics mode, and the 320 x 200 picture in mode
// 13h, both stretched to 4:3 as a VGA monitor showed them, so each pixel is
// 1.2 times as tall as it is wide. The picture is a canvas of 320 x 200 that
// the browser's compositor scales sharply (page.css), the cheapest way to
// show it; it is drawn only when the frame differs.
"use strict";

const TEXT_COLUMNS = 80, TEXT_ROWS = 25;

const screenState = {
    rows: [],          // TEXT_ROWS arrays of characters
    row: 0,
    column: 0,
    picture: null,     // the picture shown, as screenShow takes it
    frame: document.getElementById("screen"),   // the picture at its own size
    // Opaque, as the monitor is: the compositor then copies the picture
    // scaled instead of blending it, a third of the work.
    context: document.getElementById("screen").getContext("2d", {alpha: false}),
};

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

// A line of the page's own, broken between words so that no word is cut
// at the screen's edge; a word longer than a row is cut as the console
// cuts it.
function textSay(line) {
    const rows = [];
    let row = "";
    for (const word of line.split(" ")) {
        if (row && row.length + 1 + word.length > TEXT_COLUMNS) {
            rows.push(row);
            row = word;
        } else row = row ? `${row} ${word}` : word;
    }
    rows.push(row);
    textWrite(rows.map(r => `${r}\n`).join(""));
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

// A frame from the program, kept, and drawn from its colours: `picture`
// holds them as `image`, an ImageData (valid only during the call), and
// reads the colour indices and 8-bit palette they came from as copies, with
// pixels() and palette(); only the rectangle x, y, width, height of it
// differs from the frame shown before (the whole picture when not given).
function screenShow(picture, x = 0, y = 0, width = 320, height = 200) {
    screenState.picture = picture;
    screenState.context.putImageData(picture.image, 0, 0, x, y, width, height);
}

function screenClearPicture() {
    screenState.picture = null;
    screenState.context.clearRect(0, 0, 320, 200);
}

function screenFullscreen() {
    const monitor = screenMonitor();
    if (document.fullscreenElement) document.exitFullscreen();
    else if (monitor.requestFullscreen) monitor.requestFullscreen().catch(() => {});
}

new ResizeObserver(textFit).observe(screenMonitor());
textClear();
