#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// JSON text pieces shared by the QA trace and the scene dump, so both write numbers the same way.
namespace engine::json {

// Shortest text that reads back to the same float (0.8f -> 0.8, 320.0f -> 320).
// JSON has no NaN or infinity: those are written as null.
void appendFloat(std::string& out, float value);
// Shortest text that reads back to the same double (1.0 / 60 -> 0.016666666666666666).
void appendDouble(std::string& out, double value);
void appendInteger(std::string& out, std::int64_t value);
void appendBool(std::string& out, bool value);
// A quoted JSON string. ", \ and control characters are escaped (\uXXXX for controls); valid
// UTF-8 passes through; every byte that does not start a valid UTF-8 sequence becomes U+FFFD,
// so the output is always valid JSON.
void appendString(std::string& out, std::string_view text);

} // namespace engine::json
