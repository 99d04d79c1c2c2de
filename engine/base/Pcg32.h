#pragma once

#include <cstdint>

namespace engine {

// The reference PCG32 generator (64-bit LCG state, XSH-RR output), as pcg32_srandom_r and
// pcg32_random_r define it.
class Pcg32 {
  public:
    Pcg32(std::uint64_t initialState, std::uint64_t stream);
    std::uint32_t next();

  private:
    std::uint64_t state = 0;
    std::uint64_t increment = 0;
};

} // namespace engine
