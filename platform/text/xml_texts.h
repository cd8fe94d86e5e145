// Reading of a flat XML text resource: one root element whose child elements each hold
// one text and a few attributes. Only the form is checked here; what the texts and
// attributes mean belongs to the caller.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"

namespace eng::text {

struct XmlText {
    int line = 0;                         // 1-based line of the element in the document
    std::string text;                     // the element's inner text (all text inside it)
    std::vector<std::string> attributes;  // attribute values in document order
};

// Parses `bytes`. The document's first node must be the root element (no declaration,
// comment or processing instruction in front of it); its child elements are the texts,
// in document order, whatever their names. Text directly inside the root (other than
// white space) is an error, as is anything that is not well-formed.
Result<std::vector<XmlText>> ReadXmlTexts(std::string_view bytes);

}  // namespace eng::text
