#pragma once
// libjpeg's error handling for the program's JPEG encoder and decoder. libjpeg reports an error through
// error_exit, which must not return: it jumps back to the caller's setjmp on `jump` with the library's
// text in `message`. No C++ object with a destructor may be created between that setjmp and the library's
// frames. Warnings and traces are not shown.
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>
// after jpeglib.h, which it needs
#include <jerror.h>

namespace quelm {

struct JpegErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

extern "C" {
inline void QuelmJpegErrorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}
inline void QuelmJpegMessage(j_common_ptr, int) {}
}

// Makes err the error handler of a compress or decompress object; the result goes into its `err`.
inline jpeg_error_mgr* UseJpegErrorManager(JpegErrorManager& err) {
    jpeg_error_mgr* pub = jpeg_std_error(&err.pub);
    err.pub.error_exit = QuelmJpegErrorExit;
    err.pub.emit_message = QuelmJpegMessage;
    err.message[0] = '\0';
    return pub;
}

} // namespace quelm
