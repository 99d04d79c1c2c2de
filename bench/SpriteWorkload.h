#pragma once

// The sprite workload that the comparison programs outside this repository also run, so their
// figures and ours fit in one table: N moving 32 x 32 sprites, each with its own colour, on a
// 640 x 1136 target; a timed frame is move + clear + draw + present; 20 untimed frames first,
// then up to 200 timed ones (stopping once 30 are timed and 20 s are spent); the median is
// printed as "RESULT who what N median_ms frames".

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

constexpr int targetWidth = 640;
constexpr int targetHeight = 1136;
constexpr int spriteSide = 32;
constexpr int warmUpFrames = 20;
constexpr int maxTimedFrames = 200;
constexpr int minTimedFrames = 30;
constexpr double timeBudgetMs = 20000.0;

// Positions are the sprite's top-left corner in pixels, y down, as the comparison programs
// keep them.
struct Mover {
    float x, y, vx, vy;
    std::uint8_t r, g, b;
};

inline std::vector<Mover> makeMovers(int count) {
    std::uint32_t seed = 12345u;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.0f;
    };
    auto channel = [&next] {
        return static_cast<std::uint8_t>(128 + static_cast<int>(next() * 127));
    };
    std::vector<Mover> movers(static_cast<std::size_t>(count));
    for (Mover& m : movers) {
        m.x = next() * (targetWidth - spriteSide);
        m.y = next() * (targetHeight - spriteSide);
        m.vx = (next() - 0.5f) * 8.0f;
        m.vy = (next() - 0.5f) * 8.0f;
        m.r = channel();
        m.g = channel();
        m.b = channel();
    }
    return movers;
}

inline void move(std::vector<Mover>& movers) {
    constexpr float maxX = targetWidth - spriteSide;
    constexpr float maxY = targetHeight - spriteSide;
    for (Mover& m : movers) {
        m.x += m.vx;
        m.y += m.vy;
        if (m.x < 0) {
            m.x = 0;
            m.vx = -m.vx;
        }
        if (m.x > maxX) {
            m.x = maxX;
            m.vx = -m.vx;
        }
        if (m.y < 0) {
            m.y = 0;
            m.vy = -m.vy;
        }
        if (m.y > maxY) {
            m.y = maxY;
            m.vy = -m.vy;
        }
    }
}

// A light disc with two ears and soft edges, so blending does real work on most pixels.
inline std::vector<std::uint8_t> spritePixels() {
    std::vector<std::uint8_t> rgba(spriteSide * spriteSide * 4);
    for (int y = 0; y < spriteSide; ++y) {
        for (int x = 0; x < spriteSide; ++x) {
            const float fx = static_cast<float>(x);
            const float fy = static_cast<float>(y);
            const float body = 11.0f - std::hypot(fx - 15.5f, fy - 20.0f);
            const float left = 3.0f * (1.0f - std::hypot((fx - 10.5f) / 3.0f, (fy - 7.0f) / 7.0f));
            const float right = 3.0f * (1.0f - std::hypot((fx - 20.5f) / 3.0f, (fy - 7.0f) / 7.0f));
            const float coverage = std::clamp(std::max({body, left, right}), 0.0f, 1.0f);
            const auto shade = static_cast<std::uint8_t>(200 + 55 * (1 - fy / spriteSide));
            std::uint8_t* p = &rgba[static_cast<std::size_t>(y * spriteSide + x) * 4];
            p[0] = p[1] = p[2] = shade;
            p[3] = static_cast<std::uint8_t>(255 * coverage);
        }
    }
    return rgba;
}

inline double median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

// Runs the frame protocol; between frames `idle` runs untimed (event pumping). Returns the
// timed frames in milliseconds.
template <class Frame, class Idle> std::vector<double> timeFrames(Frame frame, Idle idle) {
    std::vector<double> times;
    double spent = 0;
    for (int f = 0; f < warmUpFrames + maxTimedFrames; ++f) {
        if (static_cast<int>(times.size()) >= minTimedFrames && spent > timeBudgetMs) {
            break;
        }
        idle();
        const auto start = std::chrono::steady_clock::now();
        frame();
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        if (f >= warmUpFrames) {
            times.push_back(ms);
            spent += ms;
        }
    }
    return times;
}

inline void printResult(const std::string& who, const std::string& what, long long n,
                        const std::vector<double>& times) {
    std::printf("RESULT %s %s %lld %.3f %zu\n", who.c_str(), what.c_str(), n, median(times),
                times.size());
    std::fflush(stdout);
}

} // namespace bench
