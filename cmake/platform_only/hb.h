// Stand-in for the HarfBuzz header outside platform/ (see the top CMakeLists.txt).
#error "HarfBuzz is wrapped by platform/text (text_layout.h shapes labels): include its header instead of <hb.h>"
