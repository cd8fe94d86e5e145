// Stand-in for the V4L2 header outside platform/ (see the top CMakeLists.txt).
#error "V4L2 is wrapped by platform/camera: include its header instead of <linux/videodev2.h>"
