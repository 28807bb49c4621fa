// SPDX-License-Identifier: MIT
// gif_read.cpp - see gif_read.h, through giflib.
#include "tests/gif_read.h"

#include <gif_lib.h>

#include <cstdint>
#include <cstring>

namespace {
// giflib keeps each sub-block as an ExtensionBlock of its own, so the name and its data are
// matched as neighbours. The data is a 1, then a 16-bit count, low byte first: 0 0 means forever,
// while 5 0 is finite and gives false.
bool is_loop_extension(const SavedImage& first)
{
    for (int i = 0; i + 1 < first.ExtensionBlockCount; ++i) {
        const ExtensionBlock& app = first.ExtensionBlocks[i];
        const ExtensionBlock& data = first.ExtensionBlocks[i + 1];
        if (app.Function == APPLICATION_EXT_FUNC_CODE && app.ByteCount == 11 &&
            std::memcmp(app.Bytes, "NETSCAPE2.0", 11) == 0 && data.Function == CONTINUE_EXT_FUNC_CODE &&
            data.ByteCount == 3 && data.Bytes[0] == 1 && data.Bytes[1] == 0 && data.Bytes[2] == 0)
            return true;
    }
    return false;
}
}

GifRead read_gif(const std::string& path)
{
    GifRead out;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (!gif) {
        out.error = GifErrorString(error);
        return out;
    }
    if (DGifSlurp(gif) != GIF_OK) {
        // The error is taken before the close, which frees gif.
        out.error = GifErrorString(gif->Error);
        DGifCloseFile(gif, &error);
        return out;
    }
    out.ok = true;
    out.width = gif->SWidth;
    out.height = gif->SHeight;
    out.aspect = gif->AspectByte;
    out.loops_forever = gif->ImageCount > 0 && is_loop_extension(gif->SavedImages[0]);
    // ~0 can't be mistaken for a drawn pixel, whose top byte is 0.
    std::vector<uint32_t> screen(size_t(out.width) * size_t(out.height), ~0u);
    for (int n = 0; n < gif->ImageCount; ++n) {
        const SavedImage& s = gif->SavedImages[n];
        const GifImageDesc& d = s.ImageDesc;
        GraphicsControlBlock control{};
        // Without a graphics control block giflib sets TransparentColor to -1, which no index
        // equals, so index 0 still draws.
        DGifSavedExtensionToGCB(gif, n, &control);
        const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
        for (int y = 0; y < d.Height; ++y)
            for (int x = 0; x < d.Width; ++x) {
                int v = s.RasterBits[y * d.Width + x];
                // Tested before the table's range, so a transparent index may lie past the table's
                // end.
                if (v == control.TransparentColor) continue;
                if (!map || v >= map->ColorCount || d.Left + x >= out.width || d.Top + y >= out.height) {
                    // One bad pixel fails the whole read, yet drawing goes on; error keeps the
                    // last image at fault.
                    out.ok = false;
                    out.error = "image " + std::to_string(n) + " draws outside its table or the screen";
                    continue;
                }
                const GifColorType& c = map->Colors[v];
                screen[size_t(d.Top + y) * size_t(out.width) + size_t(d.Left + x)] =
                    uint32_t(c.Red) << 16 | c.Green << 8 | c.Blue;
            }
        // Stores a copy of screen, which the next image then draws over whatever its disposal
        // says.
        out.images.push_back({d.Left, d.Top, d.Width, d.Height, d.ColorMap != nullptr, control.DelayTime,
                              control.TransparentColor, control.DisposalMode, screen});
    }
    DGifCloseFile(gif, &error);
    return out;
}
