// Stand-in for the libpng header outside platform/ (see the top CMakeLists.txt).
#error "libpng is wrapped by platform/imaging (tests and benchmarks may use libpng as a reference): include its header instead of <png.h>"
