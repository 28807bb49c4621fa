// SPDX-License-Identifier: MIT
// png.js - the screen as the indexed-colour 320 x 200 PNG the programs
// write natively: each pixel its colour index, the palette of 256 8-bit
// colours, and a pHYs chunk giving the pixels their 5:6 shape. The pixels
// are deflated by the browser's own CompressionStream.
"use strict";

const PNG_CRC_TABLE = (() => {
    const table = new Uint32Array(256);
    for (let n = 0; n < 256; ++n) {
        let c = n;
        for (let k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
        table[n] = c >>> 0;
    }
    return table;
})();

// One chunk: length, type, data and the CRC of type and data.
function pngChunk(type, data) {
    const chunk = new Uint8Array(12 + data.length);
    const view = new DataView(chunk.buffer);
    view.setUint32(0, data.length);
    for (let i = 0; i < 4; ++i) chunk[4 + i] = type.charCodeAt(i);
    chunk.set(data, 8);
    let crc = 0xFFFFFFFF;
    for (let i = 4; i < 8 + data.length; ++i) crc = PNG_CRC_TABLE[(crc ^ chunk[i]) & 0xFF] ^ (crc >>> 8);
    view.setUint32(8 + data.length, (crc ^ 0xFFFFFFFF) >>> 0);
    return chunk;
}

// The PNG of `pixels` (64 000 colour indices) in `palette` (768 8-bit
// intensities), as a Blob.
async function pngIndexed(pixels, palette) {
    const header = new Uint8Array(13), headerView = new DataView(header.buffer);
    headerView.setUint32(0, 320);
    headerView.setUint32(4, 200);
    header.set([8, 3, 0, 0, 0], 8);   // 8 bits, palette, deflate, no filter set, not interlaced
    const shape = new Uint8Array(9), shapeView = new DataView(shape.buffer);
    shapeView.setUint32(0, 6);
    shapeView.setUint32(4, 5);        // unit 0: only the aspect counts
    const rows = new Uint8Array(200 * 321);
    for (let y = 0; y < 200; ++y) rows.set(pixels.subarray(y * 320, y * 320 + 320), y * 321 + 1);
    const packed = new Blob([rows]).stream().pipeThrough(new CompressionStream("deflate"));
    const deflated = new Uint8Array(await new Response(packed).arrayBuffer());
    const signature = new Uint8Array([137, 80, 78, 71, 13, 10, 26, 10]);
    return new Blob([signature, pngChunk("IHDR", header), pngChunk("PLTE", palette), pngChunk("pHYs", shape),
                     pngChunk("IDAT", deflated), pngChunk("IEND", new Uint8Array(0))], {type: "image/png"});
}
