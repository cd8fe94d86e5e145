// Stand-in for the zlib header outside platform/ (see the top CMakeLists.txt).
#error "zlib is wrapped by platform/imaging: include its header instead of <zlib.h>"
