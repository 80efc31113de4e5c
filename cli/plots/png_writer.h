// PNG files from cairo's image surfaces, written by libpng's simplified interface with its
// fast setting (no row filters, zlib level 3). cairo's own PNG writer compresses at
// zlib's default level with adaptive row filters: for the 1640 x 1120 pixels of reflect's
// plot it takes four times as long, for files two thirds the size (bench/png_bench.cpp).
// The simplified interface reports errors by its return value, so no longjmp crosses
// C++ frames.
#ifndef TESSAN_CLI_PLOTS_PNG_WRITER_H
#define TESSAN_CLI_PLOTS_PNG_WRITER_H

#include <string>

namespace tessan::cli {

// The pixels of a CAIRO_FORMAT_RGB24 image (each a native-endian 32-bit 0x00RRGGBB,
// rows `stride` bytes apart) as an 8-bit RGB PNG appended to *bytes. False with
// libpng's reason.
bool writePng(const unsigned char* pixels, int width, int height, int stride, std::string* bytes,
              std::string* error);

}  // namespace tessan::cli

#endif
