// SPDX-License-Identifier: MIT
// picture.js - a picture the user gives, made into a NAME.raw / NAME.pal
// pair as rawconv makes one: decoded by the browser (any format it reads,
// its EXIF orientation applied), refused in one line when rawconv would
// refuse its size, brought to rawconv's size for it (smoothly, or to the
// nearest pixel for pixel art), laid on black, and its colours reduced by
// the converter module (convert.cpp). NAME is the file's name without its
// extension.
"use strict";

// Whether rawconv holds the picture whole while decoding it, for which its
// limit is lower: a GIF, a progressive JPEG or an interlaced PNG.
function pictureHeldWhole(b) {
    const starts = (...bytes) => bytes.every((v, i) => b[i] === v);
    if (starts(0x47, 0x49, 0x46)) return true;   // GIF
    if (starts(0x89, 0x50, 0x4E, 0x47)) return b[28] === 1;   // the header's interlace method
    if (!starts(0xFF, 0xD8)) return false;
    // A JPEG's markers up to its frame header, whose kind tells.
    for (let at = 2; at + 4 <= b.length && b[at] === 0xFF;) {
        const marker = b[at + 1];
        if (marker === 0xFF) {
            ++at;
            continue;
        }
        if (marker >= 0xC0 && marker <= 0xCF && marker !== 0xC4 && marker !== 0xC8 && marker !== 0xCC)
            return [0xC2, 0xC6, 0xCA, 0xCE].includes(marker);
        if (marker === 0xD9 || marker === 0xDA) return false;
        at += 2 + (b[at + 2] << 8 | b[at + 3]);
    }
    return false;
}

// The picture's size as the browser reads it from its header (turned as
// its orientation says), or null for a file the browser cannot show.
function pictureSize(file) {
    return new Promise(resolve => {
        const image = new Image(), url = URL.createObjectURL(file);
        const done = size => {
            URL.revokeObjectURL(url);
            resolve(size);
        };
        image.onload = () => done(image.naturalWidth > 0 && image.naturalHeight > 0
                                   ? {width: image.naturalWidth, height: image.naturalHeight} : null);
        image.onerror = () => done(null);
        image.src = url;
    });
}

// A decoded picture's pixels drawn on black, as the globe's background is
// (the canvas is opaque): {width, height, data}, red, green, blue, alpha.
function picturePixels(bitmap) {
    const canvas = document.createElement("canvas");
    canvas.width = bitmap.width;
    canvas.height = bitmap.height;
    const context = canvas.getContext("2d", {alpha: false, willReadFrequently: true});
    context.drawImage(bitmap, 0, 0);
    bitmap.close();
    return context.getImageData(0, 0, canvas.width, canvas.height);
}

// The picture resized smoothly by the browser.
async function pictureSmooth(file, width, height) {
    const bitmap = await createImageBitmap(file, {imageOrientation: "from-image", resizeWidth: width,
                                                  resizeHeight: height, resizeQuality: "high"});
    return picturePixels(bitmap).data;
}

// The picture resized to the nearest pixel, at the pixels rawconv's image
// library takes: enlarging, the one under each texel's top left corner;
// shrinking, the one under its centre.
async function pictureNearest(file, width, height) {
    const whole = picturePixels(await createImageBitmap(file, {imageOrientation: "from-image"}));
    const at = (i, from, to) => Math.min(from - 1, Math.floor((to > from ? i : i + 0.5) * from / to));
    const rgba = new Uint8ClampedArray(width * height * 4), texels = new Uint32Array(rgba.buffer);
    const pixels = new Uint32Array(whole.data.buffer, whole.data.byteOffset, whole.width * whole.height);
    for (let y = 0; y < height; ++y) {
        const row = at(y, whole.height, height) * whole.width;
        for (let x = 0; x < width; ++x) texels[y * width + x] = pixels[row + at(x, whole.width, width)];
    }
    return rgba;
}

// The converter module, started once.
let pictureConverter = null;
function pictureModule() {
    if (!pictureConverter) pictureConverter = pageLoad("convert").then(factory => factory({}));
    return pictureConverter;
}

// The pair for `file`: {name, raw, pal} (the two files' bytes), or {error}
// with the one line that refuses it.
async function pictureToPair(file, nearest) {
    const name = file.name.replace(/\.[^.]*$/, "") || "picture";
    const refuse = reason => ({error: `globe: cannot read the picture ${file.name}: ${reason}`});
    // The headers a JPEG's frame header may follow (EXIF, colour profile)
    // are at most 64 KiB each.
    const [size, start, converter] = await Promise.all(
        [pictureSize(file), file.slice(0, 1 << 20).arrayBuffer(), pictureModule()]);
    if (!size) return refuse("it is not a picture this browser can decode");

    const c = converter;
    const refusal = c._convert_refusal(size.width, size.height, pictureHeldWhole(new Uint8Array(start)) ? 1 : 0);
    if (refusal) return refuse(c.UTF8ToString(refusal));
    const sizeAt = c._malloc(12);
    c._convert_size(size.width, size.height, sizeAt);
    const [width, height, rawBytes] = c.HEAP32.subarray(sizeAt / 4, sizeAt / 4 + 3);
    c._free(sizeAt);

    let rgba;
    try {
        rgba = await (nearest ? pictureNearest : pictureSmooth)(file, width, height);
    } catch (error) {
        return refuse(`it could not be decoded (${error.message})`);
    }
    const rgbaAt = c._malloc(rgba.length), rawAt = c._malloc(rawBytes), palAt = c._malloc(768);
    c.HEAPU8.set(rgba, rgbaAt);
    c._convert_pair(rgbaAt, width, height, rawAt, palAt);
    const raw = c.HEAPU8.slice(rawAt, rawAt + rawBytes), pal = c.HEAPU8.slice(palAt, palAt + 768);
    for (const at of [rgbaAt, rawAt, palAt]) c._free(at);
    return {name, raw, pal};
}
