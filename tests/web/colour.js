// SPDX-License-Identifier: MIT
// colour.js - how far apart two pictures look: each pixel in CIELAB (sRGB,
// D65 white) and the CIEDE2000 colour difference between two, as CIE
// Publication 15 gives it (checked against the published test pairs in
// picture.test.js); and a NAME.raw / NAME.pal pair as the picture it stands
// for, seen from a little way off, so that two ditherings of one colour
// look alike. Run as a program, `node colour.js A B` prints the mean
// difference between the pairs A and B (A.raw, A.pal ...) so seen.
"use strict";

function linear(v) {
    v /= 255;
    return v <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
}

function encoded(v) {
    v = Math.min(1, Math.max(0, v));
    return 255 * (v <= 0.0031308 ? 12.92 * v : 1.055 * v ** (1 / 2.4) - 0.055);
}

// CIELAB of linear red, green and blue (0 ... 1).
function labOfLinear(r, g, b) {
    const f = t => t > 216 / 24389 ? Math.cbrt(t) : (24389 / 27 * t + 16) / 116;
    const x = f((0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047);
    const y = f(0.2126729 * r + 0.7151522 * g + 0.0721750 * b);
    const z = f((0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883);
    return [116 * y - 16, 500 * (x - y), 200 * (y - z)];
}

function deltaE2000([l1, a1, b1], [l2, a2, b2]) {
    const rad = Math.PI / 180, c7 = c => { const p = c ** 7; return Math.sqrt(p / (p + 25 ** 7)); };
    const g = 0.5 * (1 - c7((Math.hypot(a1, b1) + Math.hypot(a2, b2)) / 2));
    const ap1 = (1 + g) * a1, ap2 = (1 + g) * a2;
    const cp1 = Math.hypot(ap1, b1), cp2 = Math.hypot(ap2, b2);
    const hue = (b, a) => (a === 0 && b === 0) ? 0 : (Math.atan2(b, a) / rad + 360) % 360;
    const hp1 = hue(b1, ap1), hp2 = hue(b2, ap2);
    let dh = 0;
    if (cp1 * cp2 !== 0) dh = hp2 - hp1 > 180 ? hp2 - hp1 - 360 : hp2 - hp1 < -180 ? hp2 - hp1 + 360 : hp2 - hp1;
    const dL = l2 - l1, dC = cp2 - cp1, dH = 2 * Math.sqrt(cp1 * cp2) * Math.sin(dh / 2 * rad);
    const lm = (l1 + l2) / 2, cm = (cp1 + cp2) / 2;
    let hm = hp1 + hp2;
    if (cp1 * cp2 !== 0) hm = Math.abs(hp1 - hp2) <= 180 ? hm / 2 : hm < 360 ? (hm + 360) / 2 : (hm - 360) / 2;
    const t = 1 - 0.17 * Math.cos((hm - 30) * rad) + 0.24 * Math.cos(2 * hm * rad) + 0.32 * Math.cos((3 * hm + 6) * rad) -
              0.20 * Math.cos((4 * hm - 63) * rad);
    const sl = 1 + 0.015 * (lm - 50) ** 2 / Math.sqrt(20 + (lm - 50) ** 2), sc = 1 + 0.045 * cm, sh = 1 + 0.015 * cm * t;
    const rt = -Math.sin(2 * 30 * Math.exp(-(((hm - 275) / 25) ** 2)) * rad) * 2 * c7(cm);
    return Math.sqrt((dL / sl) ** 2 + (dC / sc) ** 2 + (dH / sh) ** 2 + rt * (dC / sc) * (dH / sh));
}

// A pair's picture: {width, height, light}, each pixel's linear red, green
// and blue as the screen shows its palette entry (a 6-bit intensity's top
// bits repeated below, as the DAC widens it).
function pairPicture(raw, pal) {
    const width = raw.readInt16LE(0), height = raw.readInt16LE(2);
    const light = new Float64Array(width * height * 3);
    for (let i = 0; i < width * height; ++i)
        for (let k = 0; k < 3; ++k) {
            const v = pal[raw[4 + i] * 3 + k] & 63;
            light[i * 3 + k] = linear(v << 2 | v >> 4);
        }
    return {width, height, light};
}

// The picture seen from a little way off: each pixel's light spread over
// its neighbours by a Gaussian of one pixel's deviation.
function seenFromAfar({width, height, light}) {
    const weights = [-2, -1, 0, 1, 2].map(d => Math.exp(-d * d / 2));
    const pass = (from, along) => {
        const to = new Float64Array(from.length);
        for (let y = 0; y < height; ++y)
            for (let x = 0; x < width; ++x) {
                let sum = [0, 0, 0], total = 0;
                for (let d = -2; d <= 2; ++d) {
                    const xx = along ? x + d : x, yy = along ? y : y + d;
                    if (xx < 0 || xx >= width || yy < 0 || yy >= height) continue;
                    for (let k = 0; k < 3; ++k) sum[k] += weights[d + 2] * from[(yy * width + xx) * 3 + k];
                    total += weights[d + 2];
                }
                for (let k = 0; k < 3; ++k) to[(y * width + x) * 3 + k] = sum[k] / total;
            }
        return to;
    };
    return {width, height, light: pass(pass(light, true), false)};
}

// The mean CIEDE2000 difference between two pictures of one size, pixel
// for pixel.
function meanDifference(p, q) {
    let sum = 0;
    for (let i = 0; i < p.width * p.height; ++i) {
        const lab = pic => labOfLinear(pic.light[i * 3], pic.light[i * 3 + 1], pic.light[i * 3 + 2]);
        sum += deltaE2000(lab(p), lab(q));
    }
    return sum / (p.width * p.height);
}

module.exports = {linear, encoded, labOfLinear, deltaE2000, pairPicture, seenFromAfar, meanDifference};

if (require.main === module) {
    const fs = require("node:fs");
    const [p, q] = process.argv.slice(2, 4).map(
        name => seenFromAfar(pairPicture(fs.readFileSync(`${name}.raw`), fs.readFileSync(`${name}.pal`))));
    if (p.width !== q.width || p.height !== q.height) throw new Error("the pairs are not of one size");
    console.log(meanDifference(p, q).toFixed(3));
}
