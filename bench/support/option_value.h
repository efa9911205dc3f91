#pragma once

#include <cstring>

// The value of a "--name=value" argument when it starts with `prefix` ("--name="), else null.
inline const char* option_value(const char* argument, const char* prefix) {
    const std::size_t length = std::strlen(prefix);
    return std::strncmp(argument, prefix, length) == 0 ? argument + length : nullptr;
}
