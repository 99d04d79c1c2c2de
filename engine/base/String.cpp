/*
 * Makes text objects that the autorelease pool releases unless someone retains them.
 */
#include "engine/base/String.h"

namespace engine {

String* String::create(std::string text) {
    auto* string = new String(std::move(text));
    string->autorelease();
    return string;
}

} // namespace engine
