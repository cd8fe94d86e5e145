// JPEG encoding through libjpeg-turbo into memory. libjpeg's fatal errors jump back to
// the setjmp in CompressInto (see jpeg_error.h).
#include "platform/imaging/jpeg_writer.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

#include "platform/imaging/jpeg_error.h"

namespace eng {
namespace {

// Stands in for libjpeg's emit_message, so warnings and trace messages are dropped instead of
// printed to stderr; fatal errors go through error_exit instead.
void QuietMessage(j_common_ptr, int) {}

// Compresses into a buffer libjpeg allocates with malloc; the caller frees it.
bool CompressInto(const Image& img, int quality, unsigned char** out, unsigned long* outSize, char* message,
                  size_t messageSize) {
    jpeg_compress_struct cinfo;
    jpeg_detail::JpegError err;
    std::memset(&cinfo, 0, sizeof cinfo);
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpeg_detail::JpegErrorExit;
    err.mgr.emit_message = QuietMessage;
    err.message[0] = '\0';
    // The direct call gives 0 and encoding goes on; a fatal error in any later libjpeg call comes
    // back here with 1.
    if (setjmp(err.jump)) {
        std::snprintf(message, messageSize, "Jpeg: cannot encode (%s)", err.message);
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, out, outSize);
    cinfo.image_width = JDIMENSION(img.width);
    cinfo.image_height = JDIMENSION(img.height);
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_EXT_RGBX;  // the fourth byte is skipped
    // Needs in_color_space already set, and resets quality, coding and sampling, so the changes to
    // those must follow it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    cinfo.optimize_coding = TRUE;
    // The defaults sample luma 2x2 against chroma 1x1; making every factor 1 gives all components
    // equal resolution. Quality 90 keeps the halved chroma, the default 92 does not.
    if (quality > 90) {
        // Chroma at full resolution: at high quality the halved colour is what shows.
        for (int c = 0; c < cinfo.num_components; ++c) {
            cinfo.comp_info[c].h_samp_factor = 1;
            cinfo.comp_info[c].v_samp_factor = 1;
        }
    }
    jpeg_start_compress(&cinfo, TRUE);
    // jpeg_write_scanlines advances next_scanline, which ends the loop.
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(img.row(int(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    // With optimised coding the entropy-coded data is written only here, after the statistics are
    // known; this also sets the final buffer and size.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

}  // namespace

Result<std::vector<uint8_t>> EncodeJpeg(const Image& img, int quality) {
    if (img.width <= 0 || img.height <= 0) return Fail("Jpeg: cannot encode an empty picture");
    if (img.width > 65500 || img.height > 65500) return Fail("Jpeg: picture too large for JPEG (65500 at most)");
    // Rows are read through raw pointers, so the size must match exactly: 100 x 50 needs 20000
    // bytes.
    if (img.pixels.size() != size_t(img.width) * size_t(img.height) * 4)
        return Fail("Jpeg: pixel buffer does not match the picture size");
    if (quality < 1 || quality > 100) return Fail("Jpeg: quality must be 1..100");
    unsigned char* buf = nullptr;
    unsigned long size = 0;
    char message[JMSG_LENGTH_MAX + 64];
    const bool ok = CompressInto(img, quality, &buf, &size, message, sizeof message);
    if (!ok) {
        std::free(buf);
        return Fail(message);
    }
    std::vector<uint8_t> out;
    // The copy can throw, and the malloc buffer has no owner to release it.
    try {
        out.assign(buf, buf + size);
    } catch (const std::exception&) {
        std::free(buf);
        return Fail("Jpeg: out of memory");
    }
    std::free(buf);
    return out;
}

}  // namespace eng
