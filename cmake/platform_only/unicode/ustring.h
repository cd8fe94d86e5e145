// Stand-in for the ICU header outside platform/ (see the top CMakeLists.txt).
#error "ICU is wrapped by platform/text: include its header instead of <unicode/ustring.h>"
