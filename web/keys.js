// SPDX-License-Identifier: MIT
// keys.js - a key pressed on the page as the DOS console delivered it, as
// the native window does: printable characters as ASCII, Enter 13, Escape
// 27, Backspace 8, Tab 9 (Shift+Tab 0 and 15), and keys without a character
// as 0 followed by their scan code. Keys held with Ctrl or the system key
// stay the browser's, as does a modifier alone.
"use strict";

const KEY_SCAN_CODES = {
    F1: 59, F2: 60, F3: 61, F4: 62, F5: 63, F6: 64, F7: 65, F8: 66, F9: 67, F10: 68, F11: 133, F12: 134,
    Home: 71, ArrowUp: 72, PageUp: 73, ArrowLeft: 75, ArrowRight: 77, End: 79, ArrowDown: 80, PageDown: 81,
    Insert: 82, Delete: 83,
};

// The codes a key press gives the program, or null when it gives none.
function keyCodes(event) {
    if (event.ctrlKey || event.metaKey) return null;
    const key = event.key;
    if (key === "Enter") return [13];
    if (key === "Escape") return [27];
    if (key === "Backspace") return [8];
    if (key === "Tab") return event.shiftKey ? [0, 15] : [9];
    if (key in KEY_SCAN_CODES) return [0, KEY_SCAN_CODES[key]];
    if (key.length === 1 && key.charCodeAt(0) < 128) return [key.charCodeAt(0)];
    return null;
}
