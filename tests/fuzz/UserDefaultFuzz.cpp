// Arbitrary bytes as a store file, through the parser the store loads with. A file that parses
// must write back byte for byte (the format has one form per state), and a rejected one must
// say why, since that reason goes into the warning.
#include "engine/platform/StoreFile.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    const auto values = engine::StoreFile::parse({data, size}, error);
    if (!values) {
        if (error.empty()) {
            std::abort();
        }
        return 0;
    }
    const std::vector<std::uint8_t> written = engine::StoreFile::serialize(*values);
    if (written.size() != size || !std::equal(written.begin(), written.end(), data)) {
        std::abort();
    }
    return 0;
}
