// PNG files from cairo's image surfaces, written by libpng with fast compression: cairo's
// own PNG writer compresses at zlib's default level with every row filter tried, and
// took 110 ms of a 2000 x 1200 plot; the fast setting (no row filters, zlib level 3)
// takes a fraction of that for files of about the same size, since a plot is mostly
// flat colour.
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
