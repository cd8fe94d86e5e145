// Stand-in for the FriBidi header outside platform/ (see the top CMakeLists.txt).
#error "FriBidi is wrapped by platform/text: include its header instead of <fribidi.h>"
