// Stand-in for the libexif header outside platform/ (see the top CMakeLists.txt).
#error "libexif is wrapped by platform/imaging: include platform/imaging/orientation.h instead"
