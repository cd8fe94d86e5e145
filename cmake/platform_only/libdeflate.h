// Stand-in for the libdeflate header outside platform/ (see the top CMakeLists.txt).
#error "libdeflate is wrapped by platform/imaging: include its header instead of <libdeflate.h>"
