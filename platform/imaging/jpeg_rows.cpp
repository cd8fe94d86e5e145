// JPEG decoding over libjpeg-turbo. Its fatal errors jump back into the call that made
// them (jpeg_error.h), so the functions from a setjmp on are plain C: nothing in their
// frames has a destructor, and messages go into a char buffer.
#include "platform/imaging/jpeg_rows.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>

#include <jpeglib.h>
#include <jerror.h>

#include "platform/imaging/codec.h"
#include "platform/imaging/jpeg_error.h"

namespace eng {

using jpeg_detail::JpegError;
using jpeg_detail::JpegErrorExit;

struct JpegRowReader::State {
    jpeg_decompress_struct cinfo;
    JpegError err;
    jpeg_progress_mgr progress;
    bool created = false, failed = false, finished = false;
    bool cmyk = false, inverted = false;
    char message[JMSG_LENGTH_MAX + 64];
};

namespace {

// Warnings are quiet, except those that mean the picture data is missing or broken:
// the data running out (at the end of the file, or at a marker in the middle of a scan)
// and codes that are no Huffman code. libjpeg would pad the rest of the picture with
// grey and carry on, so a tiny file claiming a huge size became a huge grey picture.
void JpegEmitMessage(j_common_ptr cinfo, int level) {
    if (level < 0) {
        const int code = cinfo->err->msg_code;
        if (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER || code == JWRN_HUFF_BAD_CODE) JpegErrorExit(cinfo);
        ++cinfo->err->num_warnings;
    }
}

// Progressive files can hold any number of scans; a hostile one makes decoding crawl.
constexpr int kMaxJpegScans = 500;
void JpegProgress(j_common_ptr cinfo) {
    if (cinfo->is_decompressor) {
        auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
        if (d->input_scan_number > kMaxJpegScans) {
            auto* err = reinterpret_cast<JpegError*>(cinfo->err);
            std::snprintf(err->message, sizeof err->message, "more than %d scans", kMaxJpegScans);
            std::longjmp(err->jump, 1);
        }
    }
}

inline uint8_t Mul255(unsigned a, unsigned b) { return uint8_t((a * b + 127) / 255); }

bool Start(JpegRowReader::State* s, const uint8_t* data, size_t size) {
    jpeg_decompress_struct& cinfo = s->cinfo;
    std::memset(&cinfo, 0, sizeof cinfo);
    cinfo.err = jpeg_std_error(&s->err.mgr);
    s->err.mgr.error_exit = JpegErrorExit;
    s->err.mgr.emit_message = JpegEmitMessage;
    s->err.message[0] = '\0';
    s->progress.progress_monitor = JpegProgress;
    if (setjmp(s->err.jump)) {
        std::snprintf(s->message, sizeof s->message, "Jpeg: corrupt or truncated data (%s)", s->err.message);
        return false;
    }
    s->created = true;  // destroying a struct that creation left half made is safe
    jpeg_create_decompress(&cinfo);
    cinfo.progress = &s->progress;
    cinfo.mem->max_memory_to_use = long(1) << 30;
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    if (cinfo.image_width == 0 || cinfo.image_height == 0 ||
        uint64_t(cinfo.image_width) * cinfo.image_height > uint64_t(kMaxPixels)) {
        std::snprintf(s->message, sizeof s->message, "Jpeg: picture size refused (%ux%u)", unsigned(cinfo.image_width),
                      unsigned(cinfo.image_height));
        return false;
    }
    s->cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = s->cmyk ? JCS_CMYK : JCS_EXT_RGBA;  // EXT_RGBA fills alpha with 255
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_components != 4 || cinfo.output_width == 0 || cinfo.output_height == 0 ||
        uint64_t(cinfo.output_width) * cinfo.output_height > uint64_t(kMaxPixels)) {
        std::snprintf(s->message, sizeof s->message, "Jpeg: unexpected output format");
        return false;
    }
    // Adobe's CMYK files store the inks inverted (0 = full ink); others store them plain.
    s->inverted = cinfo.saw_Adobe_marker;
    return true;
}

bool Read(JpegRowReader::State* s, uint8_t* pixels, size_t stride, unsigned end) {
    jpeg_decompress_struct& cinfo = s->cinfo;
    if (setjmp(s->err.jump)) {
        std::snprintf(s->message, sizeof s->message, "Jpeg: corrupt or truncated data (%s)", s->err.message);
        return false;
    }
    const int w = int(cinfo.output_width);
    while (cinfo.output_scanline < end) {
        JSAMPROW row = pixels + size_t(cinfo.output_scanline) * stride;
        jpeg_read_scanlines(&cinfo, &row, 1);
        if (s->cmyk) {
            // Converted in place: each CMYK pixel becomes the RGBA pixel at the same spot.
            for (int x = 0; x < w; ++x) {
                uint8_t* p = row + size_t(x) * 4;
                unsigned c = p[0], m = p[1], y = p[2], k = p[3];
                if (!s->inverted) { c = 255 - c; m = 255 - m; y = 255 - y; k = 255 - k; }
                p[0] = Mul255(c, k);
                p[1] = Mul255(m, k);
                p[2] = Mul255(y, k);
                p[3] = 255;
            }
        }
    }
    if (cinfo.output_scanline == cinfo.output_height) {
        jpeg_finish_decompress(&cinfo);
        s->finished = true;
    }
    return true;
}

}  // namespace

JpegRowReader::JpegRowReader(std::unique_ptr<State> s) : s_(std::move(s)) {}

JpegRowReader::~JpegRowReader() {
    if (s_ && s_->created) jpeg_destroy_decompress(&s_->cinfo);
}

Result<std::unique_ptr<JpegRowReader>> JpegRowReader::Open(std::span<const uint8_t> bytes) {
    auto s = std::make_unique<State>();
    State* raw = s.get();
    std::unique_ptr<JpegRowReader> reader(new JpegRowReader(std::move(s)));
    if (!Start(raw, bytes.data(), bytes.size())) return Fail(std::string(raw->message));
    return reader;
}

int JpegRowReader::width() const { return int(s_->cinfo.output_width); }
int JpegRowReader::height() const { return int(s_->cinfo.output_height); }
int JpegRowReader::nextRow() const { return int(s_->cinfo.output_scanline); }

Status JpegRowReader::ReadRows(Image& img, int rows) {
    if (s_->failed) return Fail(std::string(s_->message));
    if (img.width != width() || img.height != height()) return Fail("Jpeg: picture of the wrong size for the rows");
    if (rows <= 0 || s_->finished) return {};
    const unsigned end = unsigned(std::min<int64_t>(int64_t(nextRow()) + rows, height()));
    if (!Read(s_.get(), img.pixels.data(), img.stride(), end)) {
        s_->failed = true;
        return Fail(std::string(s_->message));
    }
    return {};
}

}  // namespace eng
