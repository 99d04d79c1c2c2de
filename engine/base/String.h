#pragma once

#include "engine/base/Ref.h"

#include <string>
#include <utility>

namespace engine {

// A reference-counted piece of text, for arrays and dictionaries.
class String : public Ref {
  public:
    static String* create(std::string text);

    [[nodiscard]] const std::string& value() const { return text_; }
    void setValue(std::string text) { text_ = std::move(text); }

  private:
    explicit String(std::string text) : text_(std::move(text)) {}
    std::string text_;
};

} // namespace engine
