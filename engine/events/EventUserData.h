#pragma once

#include "engine/base/Value.h"

#include <cstddef>
#include <optional>

namespace engine {

// The user data of a custom event: any pointer, plus the boolean the trace writes when the
// pointer is one of the engine's bool values (a Value of kind Bool, or a plain bool).
struct EventUserData {
    EventUserData() = default;
    EventUserData(std::nullptr_t) {}               // NOLINT: implicit so "no data" reads as nullptr
    EventUserData(void* data) : pointer(data) {}   // NOLINT
    EventUserData(Value* value) : pointer(value) { // NOLINT
        if (value && value->kind() == Value::Kind::Bool) {
            tracedBool = value->asBool();
        }
    }
    EventUserData(bool* flag) : pointer(flag) { // NOLINT
        if (flag) {
            tracedBool = *flag;
        }
    }

    void* pointer = nullptr;
    std::optional<bool> tracedBool;
};

} // namespace engine
