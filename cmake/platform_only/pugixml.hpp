// Stand-in for the pugixml header outside platform/ (see the top CMakeLists.txt).
#error "pugixml is wrapped by platform/ (a platform folder parses XML for the components): include its header instead of <pugixml.hpp>"
