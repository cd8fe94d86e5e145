// Stand-in for the FreeType header outside platform/ (see the top CMakeLists.txt).
#error "FreeType is wrapped by platform/text: include its header instead of <ft2build.h>"
