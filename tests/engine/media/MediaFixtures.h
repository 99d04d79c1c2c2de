/*
 * Builds media files in memory, puts them on disk and changes engine settings for the length of a
 * test. Pixels go through encodePng, which wraps them in chunks, and the bytes can then be written
 * into a TempFolder or packed with gzip and base64 into text. The three classes do their work in
 * the constructor and undo it in the destructor, so a test gets its cleanup by letting them go out
 * of scope.
 */
#pragma once

// Small files for media tests, written into a fresh temporary folder: PNGs encoded here with
// zlib, gzip and base64 for embedded particle textures, and a log sink that keeps lines.

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace media_fixtures {

// PNG stores numbers with the most significant byte first: 0x01020304 is appended as 01 02 03 04.
inline void appendBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

// Appends length, type, data and checksum in that order. The type must point to at least four
// characters.
inline void appendChunk(std::vector<std::uint8_t>& png, const char* type,
                        const std::vector<std::uint8_t>& data) {
    appendBigEndian(png, static_cast<std::uint32_t>(data.size()));
    // The checksum covers type and data but not the length, so it starts here. The length counts
    // the data alone.
    const std::size_t typeAt = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    const auto crc = crc32(0, png.data() + typeAt, static_cast<uInt>(png.size() - typeAt));
    appendBigEndian(png, static_cast<std::uint32_t>(crc));
}

// An RGBA8 PNG of width x height; `rgba` rows top to bottom.
inline std::vector<std::uint8_t> encodePng(int width, int height,
                                           const std::vector<std::uint8_t>& rgba) {
    // Each row is preceded by one filter byte, so a 2 x 2 picture takes 2 * (1 + 8) = 18 bytes.
    // The input must hold width * height * 4 bytes, as its size is not checked.
    std::vector<std::uint8_t> raw;
    for (int row = 0; row < height; ++row) {
        raw.push_back(0); // filter: none
        const auto* start = rgba.data() + static_cast<std::size_t>(row) * width * 4;
        raw.insert(raw.end(), start, start + static_cast<std::size_t>(width) * 4);
    }
    // Starts as the worst-case size. compress replaces it with the real one, and the buffer is cut
    // to that afterwards.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> packed(packedSize);
    EXPECT_EQ(compress(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size())),
              Z_OK);
    packed.resize(packedSize);

    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<std::uint8_t> header;
    appendBigEndian(header, static_cast<std::uint32_t>(width));
    appendBigEndian(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {8, 6, 0, 0, 0}); // 8 bits, RGBA, deflate, no filter, no interlace
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", packed);
    // The end chunk carries no data, so its length is 0 and its checksum covers only the type.
    appendChunk(png, "IEND", {});
    return png;
}

// A picture of one colour per quarter: top-left red, top-right green, bottom-left blue,
// bottom-right white, so both orientation and position show in the pixels.
inline std::vector<std::uint8_t> quarterPixels(int width, int height) {
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The halves use integer division, so a width of 5 gives two left columns and three
            // right ones.
            const bool right = x >= width / 2;
            const bool bottom = y >= height / 2;
            const std::uint8_t r = (!bottom && !right) || (bottom && right) ? 255 : 0;
            const std::uint8_t g = (!bottom && right) || (bottom && right) ? 255 : 0;
            // Blue is on for the whole bottom half. At the right, red and green join it and make
            // white.
            const std::uint8_t b = bottom ? 255 : 0;
            rgba.insert(rgba.end(), {r, g, b, 255});
        }
    }
    return rgba;
}

inline std::vector<std::uint8_t> gzip(const std::vector<std::uint8_t>& input) {
    z_stream stream{};
    // Window bits of 15 plus 16 make zlib write a gzip header and trailer instead of its own.
    EXPECT_EQ(deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY),
              Z_OK);
    // Room for the worst case lets a single deflate call with Z_FINISH reach the end of the
    // stream.
    std::vector<std::uint8_t> out(deflateBound(&stream, static_cast<uLong>(input.size())) + 64);
    stream.next_in = const_cast<Bytef*>(input.data());
    stream.avail_in = static_cast<uInt>(input.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

inline std::string base64(const std::vector<std::uint8_t>& bytes) {
    static const char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // Three bytes make 24 bits, read out as four groups of six. Absent bytes count as zero and
        // their characters become '='. The single byte 0x4D gives the groups 19 and 16, so the
        // result is "TQ==".
        const std::uint32_t chunk = (bytes[i] << 16) |
                                    (i + 1 < bytes.size() ? bytes[i + 1] << 8 : 0) |
                                    (i + 2 < bytes.size() ? bytes[i + 2] : 0);
        out += alphabet[(chunk >> 18) & 63];
        out += alphabet[(chunk >> 12) & 63];
        out += i + 1 < bytes.size() ? alphabet[(chunk >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? alphabet[chunk & 63] : '=';
    }
    return out;
}

// A fresh folder under the system's temporary folder, removed with the object.
class TempFolder {
  public:
    TempFolder() {
        static std::atomic<int> counter{0};
        // The process id keeps parallel runs apart and the counter keeps folders within one run
        // apart. Ids can be reused, so a leftover folder of the same name is removed first.
        path_ =
            std::filesystem::temp_directory_path() /
            ("cloudstepper-media-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        // With an error code remove_all reports a failure instead of throwing, which a destructor
        // must not do.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy would delete the same folder a second time, possibly while the other object still
    // uses it.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    [[nodiscard]] std::string path() const { return path_.string(); }
    std::string write(const std::string& name, const std::string& bytes) const {
        const std::filesystem::path file = path_ / name;
        // Allows names with subfolders, such as "a/b.png".
        std::filesystem::create_directories(file.parent_path());
        // The temporary stream closes at the end of this statement, so the file is complete when
        // the path is returned.
        std::ofstream(file, std::ios::binary) << bytes;
        return file.string();
    }
    std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
        // Built from a range, not from a C string, so zero bytes in the data are kept.
        return write(name, std::string(bytes.begin(), bytes.end()));
    }

  private:
    std::filesystem::path path_;
};

// Keeps every log line while alive; restores the default sink after.
class LogCapture {
  public:
    LogCapture() {
        // The sink holds this object's address, which is why copying is deleted below. The level
        // is dropped, and a line is kept as "tag: message".
        engine::Log::setSink(
            [this](engine::LogLevel, std::string_view tag, std::string_view message) {
                lines_.push_back(std::string(tag) + ": " + std::string(message));
            });
    }
    // Sets the default sink, not the one in place before, so captures should not be nested.
    ~LogCapture() { engine::Log::setSink({}); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    [[nodiscard]] const std::vector<std::string>& lines() const { return lines_; }
    [[nodiscard]] std::string all() const {
        std::string text;
        for (const std::string& line : lines_) {
            text += line + "\n";
        }
        return text;
    }
    // True when one line holds every fragment.
    [[nodiscard]] bool hasLineWith(std::initializer_list<std::string_view> fragments) const {
        for (const std::string& line : lines_) {
            // The fragments may come in any order but must share a line. An empty list matches as
            // soon as there is one line.
            bool all = true;
            for (std::string_view fragment : fragments) {
                all = all && line.find(fragment) != std::string::npos;
            }
            if (all) {
                return true;
            }
        }
        return false;
    }
    void clear() { lines_.clear(); }

  private:
    std::vector<std::string> lines_;
};

// Points the file lookup at a temporary folder for one test and back afterwards.
class ResourceRootScope {
  public:
    explicit ResourceRootScope(const std::string& root, std::vector<std::string> searchPaths = {})
        : oldRoot_(engine::FileUtils::instance().resourceRoot()),
          oldPaths_(engine::FileUtils::instance().searchPaths()) {
        engine::FileUtils::instance().setResourceRoot(root);
        // Without an argument the search paths become empty, so the previous ones do not apply
        // inside the scope.
        engine::FileUtils::instance().setSearchPaths(std::move(searchPaths));
    }
    ~ResourceRootScope() {
        // Puts back what the initialisers saved before the change, so nested scopes unwind
        // correctly.
        engine::FileUtils::instance().setResourceRoot(oldRoot_);
        engine::FileUtils::instance().setSearchPaths(oldPaths_);
    }
    ResourceRootScope(const ResourceRootScope&) = delete;
    ResourceRootScope& operator=(const ResourceRootScope&) = delete;

  private:
    std::string oldRoot_;
    std::vector<std::string> oldPaths_;
};

} // namespace media_fixtures
