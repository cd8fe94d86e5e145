// JPEG decoding a band of rows at a time, so a caller can work on the rows already
// decoded while the rest are still being read (velmora-fx grades and compresses bands of
// a large picture while the JPEG is decoded). The rows come as stored: turning the picture
// upright by its EXIF orientation needs the whole picture, and is DecodeImage's job.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "platform/base/image.h"
#include "platform/base/result.h"

namespace eng {

class JpegRowReader {
public:
    // Reads the header and starts decoding; an error for data that is no JPEG, a size of
    // zero or above kMaxPixels. `bytes` must outlive the reader.
    static Result<std::unique_ptr<JpegRowReader>> Open(std::span<const uint8_t> bytes);
    ~JpegRowReader();
    JpegRowReader(const JpegRowReader&) = delete;
    JpegRowReader& operator=(const JpegRowReader&) = delete;

    int width() const;
    int height() const;
    int nextRow() const;  // rows decoded so far

    // Decodes up to `rows` more rows as RGBA into `img` (width() x height()) at rows
    // nextRow() on. Corrupt or truncated data is an error; after one, the reader decodes
    // nothing more. One thread at a time, but any thread.
    Status ReadRows(Image& img, int rows);

    struct State;

private:
    explicit JpegRowReader(std::unique_ptr<State> s);
    std::unique_ptr<State> s_;
};

}  // namespace eng
