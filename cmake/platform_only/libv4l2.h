// Stand-in for the libv4l2 header outside platform/ (see the top CMakeLists.txt).
#error "libv4l2 is wrapped by platform/camera: include its header instead of <libv4l2.h>"
