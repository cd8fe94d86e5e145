// Stand-in for an ICU header outside platform/ (see the top CMakeLists.txt).
#error "ICU is wrapped by platform/text (script.h maps case): include its header instead of <unicode/brkiter.h>"
