#pragma once

#include <string>
#include <typeinfo>

namespace engine {

// The demangled class name with its namespaces stripped, for dumps and traces:
// engine::Sprite gives "Sprite", the game's GameScene gives "GameScene".
[[nodiscard]] std::string className(const std::type_info& type);

} // namespace engine
