// SPDX-License-Identifier: MIT
// webm.js - a WebM recording of the screen given its 4:3 display size.
// The browser's recorder writes the canvas's 320 x 200 pixels and nothing
// of their shape, so players would show them 1.6 times as wide as tall; a
// DisplayWidth and DisplayHeight in the video track's settings make players
// that honour them show the VGA's 1.2-tall pixels. WebM is EBML: elements of
// an ID, a size and data, each size a variable-length number.
"use strict";

const WEBM_SEGMENT = 0x18538067, WEBM_SEEK_HEAD = 0x114D9B74, WEBM_SEEK = 0x4DBB, WEBM_SEEK_POSITION = 0x53AC,
      WEBM_VOID = 0xEC, WEBM_TRACKS = 0x1654AE6B, WEBM_TRACK_ENTRY = 0xAE, WEBM_VIDEO = 0xE0,
      WEBM_DISPLAY_WIDTH = 0x54B0, WEBM_DISPLAY_HEIGHT = 0x54BA, WEBM_CLUSTER = 0x1F43B675, WEBM_CUES = 0x1C53BB6B;

// The element at `at`: {id, data (where its data starts), size (null when
// unknown, as a live recording leaves its segment), end, sizeAt, sizeLength}.
function webmElement(bytes, at) {
    const length = first => {
        let n = 1;
        while (n <= 8 && !(first & (0x80 >> (n - 1)))) ++n;
        if (n > 8) throw new Error("not EBML");
        return n;
    };
    const idLength = length(bytes[at]);
    let id = 0;
    for (let i = 0; i < idLength; ++i) id = id * 256 + bytes[at + i];
    const sizeAt = at + idLength, sizeLength = length(bytes[sizeAt]);
    let size = bytes[sizeAt] & (0xFF >> sizeLength), unknown = size === (0xFF >> sizeLength);
    for (let i = 1; i < sizeLength; ++i) {
        size = size * 256 + bytes[sizeAt + i];
        unknown = unknown && bytes[sizeAt + i] === 0xFF;
    }
    const data = sizeAt + sizeLength;
    if (!unknown && data + size > bytes.length) throw new Error("an element past the end");
    return {id, data, size: unknown ? null : size, end: unknown ? bytes.length : data + size, sizeAt, sizeLength};
}

// The elements from `at` to `end`, up to and without the first of `stop`.
function webmChildren(bytes, at, end, stop = -1) {
    const children = [];
    while (at < end) {
        const element = webmElement(bytes, at);
        if (element.id === stop) break;
        children.push({...element, at});
        if (element.size === null) break;
        at = element.end;
    }
    return children;
}

// Writes `value` over the `length` bytes at `at`, as an element's size or an
// unsigned number, or returns false when it does not fit there.
function webmPut(bytes, at, length, value, asSize) {
    if (value < 0 || value >= 2 ** (asSize ? 7 * length : 8 * length) - (asSize ? 1 : 0)) return false;
    for (let i = length - 1; i >= 0; --i, value = Math.floor(value / 256)) bytes[at + i] = value & 0xFF;
    if (asSize) bytes[at] |= 0x80 >> (length - 1);
    return true;
}

// `bytes` with the video track's display size set to `width` x `height`, or
// `bytes` as they are when the recording has a layout this does not know.
// The new settings go at the end of the track's video settings. A Void
// element before the tracks gives up as many bytes, so that nothing after
// them moves; without one, what follows moves, which a recording with cues
// (whose positions are not mended) does not allow. Either way the seek
// entries of what moved are mended.
function webmWithDisplaySize(bytes, width, height) {
    try {
        const segment = webmChildren(bytes, 0, bytes.length).find(e => e.id === WEBM_SEGMENT);
        const children = webmChildren(bytes, segment.data, segment.end, WEBM_CLUSTER);
        const tracks = children.find(e => e.id === WEBM_TRACKS);
        const entry = webmChildren(bytes, tracks.data, tracks.end).find(
            e => e.id === WEBM_TRACK_ENTRY && webmChildren(bytes, e.data, e.end).some(c => c.id === WEBM_VIDEO));
        const video = webmChildren(bytes, entry.data, entry.end).find(e => e.id === WEBM_VIDEO);
        if (webmChildren(bytes, video.data, video.end).some(e => e.id === WEBM_DISPLAY_WIDTH || e.id === WEBM_DISPLAY_HEIGHT))
            return bytes;
        const number = (id, value) => {
            const body = [];
            for (; value > 0 || !body.length; value = Math.floor(value / 256)) body.unshift(value & 0xFF);
            return [id >> 8, id & 0xFF, 0x80 | body.length, ...body];
        };
        const added = Uint8Array.from([...number(WEBM_DISPLAY_WIDTH, width), ...number(WEBM_DISPLAY_HEIGHT, height)]);
        const spare = children.find(e => e.id === WEBM_VOID && e.at < tracks.at && e.size >= added.length);
        const seekHead = children.find(e => e.id === WEBM_SEEK_HEAD);
        if (!spare && webmChildren(bytes, segment.data, segment.end).some(e => e.id === WEBM_CUES)) return bytes;

        // Where a byte at `p` of the recording lands in the new one.
        const moved = p => spare ? (p < spare.data || p >= video.end ? p : p - added.length)
                                 : (p < video.end ? p : p + added.length);
        const out = new Uint8Array(bytes.length + (spare ? 0 : added.length));
        if (spare) {
            out.set(bytes.subarray(0, spare.data));
            out.set(bytes.subarray(spare.data + added.length, video.end), spare.data);
        } else {
            out.set(bytes.subarray(0, video.end));
        }
        out.set(added, moved(video.end) - added.length);
        out.set(bytes.subarray(video.end), moved(video.end));

        const grown = element => webmPut(out, moved(element.sizeAt), element.sizeLength, element.size + added.length, true);
        if (![video, entry, tracks].every(grown)) return bytes;
        if (spare ? !webmPut(out, spare.sizeAt, spare.sizeLength, spare.size - added.length, true)
                  : segment.size !== null && !grown(segment))
            return bytes;
        // Seek positions count from the segment's data, which stays put.
        for (const seek of seekHead ? webmChildren(bytes, seekHead.data, seekHead.end) : []) {
            if (seek.id !== WEBM_SEEK) continue;
            const position = webmChildren(bytes, seek.data, seek.end).find(e => e.id === WEBM_SEEK_POSITION);
            let value = 0;
            for (let i = 0; i < position.size; ++i) value = value * 256 + bytes[position.data + i];
            if (!webmPut(out, moved(position.data), position.size, moved(segment.data + value) - segment.data, false))
                return bytes;
        }
        return out;
    } catch {
        return bytes;
    }
}
