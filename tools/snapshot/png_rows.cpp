// libpng reports errors by longjmp; every call into it sits behind a setjmp here.
#include "tools/snapshot/png_rows.h"

#include <csetjmp>

PngRows::~PngRows()
{
    // This frees both the write and info structs; after a successful Close png is null, so nothing
    // is freed twice.
    if (png != nullptr) {
        png_destroy_write_struct(&png, &info);
    }
    // The file is only closed here if Close did not close it, and a partly written file stays on
    // disk.
    if (file != nullptr) {
        std::fclose(file);
    }
}

bool PngRows::Open(const std::string& path, int pictureWidth, int pictureHeight)
{
    file = std::fopen(path.c_str(), "wb");
    // Each step runs only when the one before succeeded, so a null info covers every failure.
    png = file != nullptr ? png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr) : nullptr;
    info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        failed = true;
        return false;
    }
    // setjmp stands alone in its condition, the only place where its value may be used.
    if (setjmp(png_jmpbuf(png))) {
        failed = true;
        return false;
    }
    png_init_io(png, file);
    // 8 bits per channel RGBA without interlacing, so rows go out in order from the top.
    png_set_IHDR(png, info, static_cast<png_uint_32>(pictureWidth), static_cast<png_uint_32>(pictureHeight), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    width = pictureWidth;
    rowsLeft = pictureHeight;
    return true;
}

bool PngRows::Write(const uint8_t* rows, int rowCount)
{
    // failed is sticky: after any failure, every later Write and Close refuses, as does a write of
    // more rows than remain.
    if (failed || info == nullptr || rowCount > rowsLeft) {
        failed = true;
        return false;
    }
    // The jump buffer is set again in each call, since the one set in Open belongs to a frame that
    // has returned.
    if (setjmp(png_jmpbuf(png))) {
        failed = true;
        return false;
    }
    for (int r = 0; r < rowCount; ++r) {
        png_write_row(png, rows + static_cast<size_t>(r) * width * 4);
    }
    rowsLeft -= rowCount;
    return true;
}

bool PngRows::Close()
{
    if (failed || info == nullptr || rowsLeft != 0) {
        failed = true;
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        failed = true;
        return false;
    }
    png_write_end(png, nullptr);
    // png and file are cleared so the destructor does not free or close them again; the result
    // reflects fclose, which flushes buffered data.
    png_destroy_write_struct(&png, &info);
    png = nullptr;
    const bool closed = std::fclose(file) == 0;
    file = nullptr;
    return closed;
}
