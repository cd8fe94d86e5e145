// Stand-in for the libjpeg header outside platform/ (see the top CMakeLists.txt).
#error "libjpeg is wrapped by platform/imaging: include its header instead of <jpeglib.h>"
