// Stand-in for the pugixml header outside platform/ (see the top CMakeLists.txt).
#error "pugixml is wrapped by platform/text (xml_texts.h reads the language resources): include its header instead of <pugixml.hpp>"
