// Stand-in for the libspng header outside platform/ (see the top CMakeLists.txt).
#error "libspng is wrapped by platform/imaging: include its header instead of <spng.h>"
