/*
 * Repacks 32-bit pixels into tight 8-bit RGB rows, then has libpng compress them straight into the
 * caller's string. Bytes already in the string stay in front, and a failure restores its old
 * length.
 */
#include "cli/plots/png_writer.h"

#include <png.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace tessan::cli {

bool writePng(const unsigned char* pixels, int width, int height, int stride, std::string* bytes,
              std::string* error) {
    const auto columns = static_cast<size_t>(width);
    const auto rows = static_cast<size_t>(height);
    std::vector<unsigned char> rgb(3 * columns * rows);
    for (size_t y = 0; y < rows; ++y) {
        // Rows are stepped by stride, not 4 * width, since a surface may pad them.
        const unsigned char* row = pixels + y * static_cast<size_t>(stride);
        unsigned char* out = rgb.data() + 3 * columns * y;
        for (size_t x = 0; x < columns; ++x) {
            uint32_t pixel;
            // Copying into an integer makes the shifts independent of byte order: 0x00123456 gives
            // 0x12, 0x34, 0x56.
            std::memcpy(&pixel, row + 4 * x, sizeof pixel);
            out[3 * x] = static_cast<unsigned char>(pixel >> 16);
            out[3 * x + 1] = static_cast<unsigned char>(pixel >> 8);
            out[3 * x + 2] = static_cast<unsigned char>(pixel);
        }
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    image.flags = PNG_IMAGE_FLAG_FAST;
    // Written once into room for the largest file the image can make.
    const size_t start = bytes->size();
    // The bound is computed from the width, height and format set above.
    png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
    bytes->resize(start + size);
    const int written = png_image_write_to_memory(&image, bytes->data() + start, &size, 0,
                                                  rgb.data(), 0, nullptr);
    // On success libpng has lowered size to the bytes really written.
    bytes->resize(written != 0 ? start + size : start);
    if (written == 0) {
        *error = std::string("cannot write the PNG: ") + image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}

}  // namespace tessan::cli
