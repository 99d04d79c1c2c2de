#pragma once

#include "engine/base/Ref.h"

namespace engine {

// A reference-counted boolean, integer or float, for arrays and dictionaries. Reading it as
// another kind converts (true is 1, a float truncates toward zero, non-zero is true).
class Value : public Ref {
  public:
    enum class Kind { Bool, Integer, Float };

    static Value* create(bool value);
    static Value* create(int value);
    static Value* create(float value);

    [[nodiscard]] Kind kind() const { return kind_; }
    [[nodiscard]] bool asBool() const;
    [[nodiscard]] int asInt() const;
    [[nodiscard]] float asFloat() const;

  private:
    Value(Kind kind, int integer, float real) : kind_(kind), integer_(integer), real_(real) {}
    Kind kind_;
    int integer_;
    float real_;
};

} // namespace engine
