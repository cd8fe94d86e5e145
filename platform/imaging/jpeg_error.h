// libjpeg's fatal errors, for the decoder and the encoder: libjpeg would exit the
// process, so its error handler formats the message and jumps back to the caller's
// setjmp instead. Code between that setjmp and the libjpeg calls must own nothing with a
// destructor.
#pragma once

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace eng::jpeg_detail {

struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] inline void JpegErrorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

}  // namespace eng::jpeg_detail
