// Named messages between components: a name and at most one argument.
#pragma once

#include <string>
#include <variant>

namespace eng {

// The argument of a named message: none, int, float or string.
using MessageArg = std::variant<std::monostate, int, float, std::string>;

enum class SendOptions {
    DontRequireReceiver,  // no receiver is fine
    RequireReceiver,      // no receiver logs an error line
};

const char* MessageArgTypeName(const MessageArg& arg);

}  // namespace eng
