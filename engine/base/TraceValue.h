#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

// One argument of a host call as the trace writes it: {1.0f, "text", true, 3}.
class TraceValue {
  public:
    TraceValue(bool value) : value(value) {}
    template <std::integral T>
    requires(!std::same_as<T, bool>) TraceValue(T value)
        : value(static_cast<std::int64_t>(value)) {}
    TraceValue(float value) : value(value) {}
    TraceValue(double value) : value(value) {}
    TraceValue(const char* text) : value(std::string(text ? text : "")) {}
    TraceValue(std::string_view text) : value(std::string(text)) {}
    TraceValue(std::string text) : value(std::move(text)) {}

    void appendJson(std::string& out) const;

  private:
    std::variant<bool, std::int64_t, float, double, std::string> value;
};

} // namespace engine
