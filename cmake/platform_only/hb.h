// Stand-in for the HarfBuzz header outside platform/ (see the top CMakeLists.txt).
#error "HarfBuzz is wrapped by platform/text: include its header instead of <hb.h>"
