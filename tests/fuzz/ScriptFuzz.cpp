#include "desktop/Script.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// Parses only: a QA script is outside input, so no line may crash the parser, and a parse that
// stops must say where.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const desktop::ParsedScript parsed = desktop::Script::parse(text);
    if (parsed.error && parsed.error->line <= 0) {
        __builtin_trap();
    }
    using Kind = desktop::ScriptCommand::Kind;
    for (const desktop::ScriptCommand& command : parsed.commands) {
        if (parsed.error && command.line >= parsed.error->line) {
            __builtin_trap();
        }
        // A file the script writes never starts outside the data folder.
        const std::string_view file = command.text;
        if ((command.kind == Kind::Capture || command.kind == Kind::Dump) &&
            (file.starts_with('/') || file == ".." || file.starts_with("../"))) {
            __builtin_trap();
        }
    }
    return 0;
}
