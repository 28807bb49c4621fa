// rawconv_picture.cpp - picture files through the image decoder, resizing
// through the resampler, both compiled here. Transparent parts are laid on
// black, as the globe's background is.
#include "tools/rawconv_picture.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_FAILURE_USERMSG
#include <stb/stb_image.h>
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb/stb_image_resize.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

bool load_picture(const std::string& path, Picture* out, std::string* error)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        *error = "cannot open the picture " + path + ": " + std::strerror(errno);
        return false;
    }
    int w = 0, h = 0, channels = 0;
    stbi_uc* data = stbi_load_from_file(f, &w, &h, &channels, 4);
    std::fclose(f);
    if (!data) {
        *error = "cannot read the picture " + path + ": " + stbi_failure_reason();
        return false;
    }
    out->width = w;
    out->height = h;
    out->rgba.assign(data, data + size_t(w) * size_t(h) * 4);
    stbi_image_free(data);
    for (size_t i = 0; i < out->rgba.size(); i += 4) {
        unsigned a = out->rgba[i + 3];
        for (int c = 0; c < 3; ++c) out->rgba[i + c] = uint8_t((out->rgba[i + c] * a + 127) / 255);
        out->rgba[i + 3] = 255;
    }
    return true;
}

Picture resize_picture(const Picture& picture, int width, int height)
{
    Picture out;
    out.width = width;
    out.height = height;
    out.rgba.resize(size_t(width) * size_t(height) * 4);
    if (width == picture.width && height == picture.height) {
        out.rgba = picture.rgba;
        return out;
    }
    stbir_resize_uint8_srgb(picture.rgba.data(), picture.width, picture.height, 0, out.rgba.data(), width, height, 0, 4,
                            STBIR_ALPHA_CHANNEL_NONE, 0);
    return out;
}
