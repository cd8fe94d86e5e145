// Flat XML text resources over pugixml.
#include "platform/text/xml_texts.h"

#include <pugixml.hpp>

#include <algorithm>

namespace eng::text {
namespace {

// Walks the tree depth first, so text keeps its document order: "a<b>c</b>d" gives "acd". Comments
// and processing instructions inside an element add nothing.
void InnerText(const pugi::xml_node& node, std::string& out) {
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) out += c.value();
        else if (c.type() == pugi::node_element) InnerText(c, out);
    }
}

int LineOf(std::string_view bytes, ptrdiff_t offset) {
    if (offset < 0) return 0;
    const size_t end = std::min(bytes.size(), size_t(offset));
    return 1 + int(std::count(bytes.begin(), bytes.begin() + ptrdiff_t(end), '\n'));
}

bool Blank(const char* s) {
    for (; *s; ++s)
        if (*s != ' ' && *s != '\t' && *s != '\r' && *s != '\n') return false;
    return true;
}

}  // namespace

Result<std::vector<XmlText>> ReadXmlTexts(std::string_view bytes) {
    pugi::xml_document doc;
    // Declarations, comments and instructions are kept so that one in front of the root
    // is seen (and refused) rather than silently skipped.
    const unsigned flags = pugi::parse_default | pugi::parse_declaration | pugi::parse_comments | pugi::parse_pi |
                           pugi::parse_ws_pcdata_single;
    // The encoding is fixed, so pugixml does not guess it and its offsets refer to the caller's
    // own bytes, as LineOf needs.
    const pugi::xml_parse_result parsed = doc.load_buffer(bytes.data(), bytes.size(), flags, pugi::encoding_utf8);
    if (!parsed)
        return Fail("Xml: " + std::string(parsed.description()) + " at line " +
                    std::to_string(LineOf(bytes, parsed.offset)));
    const pugi::xml_node root = doc.first_child();
    if (!root) return Fail("Xml: empty document");
    if (root.type() != pugi::node_element) return Fail("Xml: the first node is not the root element");
    std::vector<XmlText> texts;
    for (pugi::xml_node c = root.first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_comment) continue;
        // White space reaches this loop only as the sole content of the root, because of
        // parse_ws_pcdata_single. Such a root gives an empty list, not an error.
        if (c.type() == pugi::node_pcdata && Blank(c.value())) continue;
        // CDATA and processing instructions directly in the root are refused here too; comments
        // were already skipped.
        if (c.type() != pugi::node_element)
            return Fail("Xml: the root holds something other than elements near line " +
                        std::to_string(LineOf(bytes, c.offset_debug())));
        XmlText t;
        t.line = LineOf(bytes, c.offset_debug());
        InnerText(c, t.text);
        for (pugi::xml_attribute a = c.first_attribute(); a; a = a.next_attribute()) t.attributes.emplace_back(a.value());
        texts.push_back(std::move(t));
    }
    return texts;
}

}  // namespace eng::text
