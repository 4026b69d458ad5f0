/*
 * Finds a fixed text by its number; an unknown number gives an empty view.
 */
#include "resources/strings.h"

namespace parley::resources {

std::string_view loadString(int id) noexcept {
    switch (id) {
    case AboutMenuString:
        return "&About...";
    default:
        return {};
    }
}

} // namespace parley::resources
