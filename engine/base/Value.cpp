/*
 * Builds reference-counted values that store both an integer and a float form, worked out once at
 * creation, so the readers convert nothing.
 */
#include "engine/base/Value.h"

#include <climits>
#include <cmath>

namespace engine {

namespace {
// Truncates toward zero; NaN reads as 0 and out-of-range values as the nearest end.
int truncated(float value) {
    if (std::isnan(value)) {
        return 0;
    }
    // INT_MAX rounds up to 2147483648 as a float, so >= also catches the first value the cast
    // below could not hold.
    if (value >= static_cast<float>(INT_MAX)) {
        return INT_MAX;
    }
    if (value <= static_cast<float>(INT_MIN)) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

Value* autoreleased(Value* value) {
    value->autorelease();
    return value;
}
} // namespace

Value* Value::create(bool value) {
    return autoreleased(new Value(Kind::Bool, value ? 1 : 0, value ? 1.0f : 0.0f));
}

Value* Value::create(int value) {
    return autoreleased(new Value(Kind::Integer, value, static_cast<float>(value)));
}

Value* Value::create(float value) {
    return autoreleased(new Value(Kind::Float, truncated(value), value));
}

bool Value::asBool() const {
    // A float is tested on its real form, because 0.5 truncates to the integer 0 yet reads as
    // true.
    return kind_ == Kind::Float ? real_ != 0 : integer_ != 0;
}
int Value::asInt() const {
    return integer_;
}
float Value::asFloat() const {
    return real_;
}

} // namespace engine
