// Writing the preview as a PNG file.
#include "pofinfo/preview/preview_parts.h"

#include "base/keelforge.h"
#include "base/output_file.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace pofinfo::preview {

// The picture as rows of 8-bit red, green and blue.
std::vector<uint8_t> rgb_bytes(const Image& img) {
    std::vector<uint8_t> rgb(img.pixels.size() * 3);
    // Rounds half away from zero, as std::lround does, without its call per
    // channel: t - whole is exact, and a value that is no number becomes 0.
    auto byte = [](double v) {
        const double t = std::clamp(v, 0.0, 1.0) * 255.0;
        if (!(t >= 0)) return uint8_t{0};
        const auto whole = static_cast<uint8_t>(t);
        return static_cast<uint8_t>(whole + (t - whole >= 0.5 ? 1 : 0));
    };
    for (size_t i = 0; i < img.pixels.size(); ++i) {
        rgb[3 * i] = byte(img.pixels[i].r);
        rgb[3 * i + 1] = byte(img.pixels[i].g);
        rgb[3 * i + 2] = byte(img.pixels[i].b);
    }
    return rgb;
}

namespace {

// libpng reports a failure through these instead of on the error stream: the
// message is kept for the caller and the encoding is abandoned.
[[noreturn]] void keep_png_error(png_structp png, png_const_charp message) {
    *static_cast<std::string*>(png_get_error_ptr(png)) = message;
    png_longjmp(png, 1);
}

void ignore_png_warning(png_structp, png_const_charp) {}

void append_png_bytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void no_flush(png_structp) {}

// The picture encoded as PNG in memory; empty, with the reason in `trouble`, on failure.
std::vector<uint8_t> encode_png(ImageSize size, const std::vector<uint8_t>& rgb, std::string& trouble) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &trouble, keep_png_error, ignore_png_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        trouble = "out of memory";
        return {};
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, append_png_bytes, no_flush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(size.width), static_cast<png_uint_32>(size.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const size_t stride = static_cast<size_t>(size.width) * 3;
    for (int y = 0; y < size.height; ++y) png_write_row(png, rgb.data() + static_cast<size_t>(y) * stride);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// The picture as a PNG file, written whole or not at all.
void write_png_file(const std::string& path, ImageSize size, const std::vector<uint8_t>& rgb) {
    std::string trouble;
    const std::vector<uint8_t> png = encode_png(size, rgb, trouble);
    if (png.empty()) throw kf::Fatal("cannot write " + path + ": " + trouble);
    const std::string failure = kf::write_whole_file(path, png);
    if (!failure.empty()) throw kf::Fatal(failure);
}

} // namespace

} // namespace pofinfo::preview

namespace pofinfo {

void write_preview(const pofread::Model& m, const std::string& png_path) {
    preview::write_png_file(png_path, preview_size(m), render_preview(m));
}

} // namespace pofinfo
