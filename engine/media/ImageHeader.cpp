/*
 * Recognises an image by its leading bytes and takes the declared size from fixed header offsets,
 * or for JPEG by walking the markers. The sizes stay unsigned 32-bit until one shared range check
 * has passed, and are then stored as int. The format is stored as soon as the signature matches,
 * so a failed read can leave it set while width and height are untouched.
 */
#include "engine/media/ImageHeader.h"

#include <cstring>

namespace engine {

namespace {

std::uint32_t bigEndian32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

std::uint32_t littleEndian32(const std::uint8_t* p) {
    return (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) |
           std::uint32_t{p[0]};
}

// The size in the first start-of-frame marker; markers before it are skipped by their lengths.
bool jpegSize(const std::uint8_t* bytes, std::size_t size, std::uint32_t& width,
              std::uint32_t& height) {
    // Starts just past the two-byte FF D8 start marker that read has checked.
    std::size_t at = 2;
    while (at + 4 <= size) {
        if (bytes[at] != 0xFF) {
            return false;
        }
        const std::uint8_t marker = bytes[at + 1];
        if (marker == 0xFF) {
            at += 1; // fill byte
            continue;
        }
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2; // markers without a length
            continue;
        }
        // The length counts its own two bytes but not the marker, so a value below 2 is malformed.
        // Bytes 00 10 mean 16, and the walk then moves on by 18.
        const std::size_t length = (std::size_t{bytes[at + 2]} << 8) | bytes[at + 3];
        if (length < 2) {
            return false;
        }
        // C4, C8 and CC lie inside the start-of-frame range but do not mark frames, so they are
        // stepped over like other segments.
        const bool startOfFrame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (startOfFrame) {
            // The size ends at offset 8 from the marker; offset 4 holds the sample precision.
            if (length < 7 || at + 9 > size) {
                return false;
            }
            height = (std::uint32_t{bytes[at + 5]} << 8) | bytes[at + 6];
            width = (std::uint32_t{bytes[at + 7]} << 8) | bytes[at + 8];
            return true;
        }
        at += 2 + length;
    }
    return false;
}

} // namespace

bool ImageHeader::read(const std::uint8_t* bytes, std::size_t size, ImageHeader& out,
                       std::string& reason) {
    static const std::uint8_t pngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // 24 bytes cover the signature, the first chunk's length and name, and the two sizes.
    if (size >= 24 && std::memcmp(bytes, pngSignature, sizeof pngSignature) == 0 &&
        std::memcmp(bytes + 12, "IHDR", 4) == 0) {
        out.format = "PNG";
        width = bigEndian32(bytes + 16);
        height = bigEndian32(bytes + 20);
    } else if (size >= 4 && bytes[0] == 0xFF && bytes[1] == 0xD8) {
        out.format = "JPEG";
        if (!jpegSize(bytes, size, width, height)) {
            reason = "JPEG data has no frame header";
            return false;
        }
    } else if (size >= 26 && bytes[0] == 'B' && bytes[1] == 'M') {
        out.format = "BMP";
        const std::uint32_t headerSize = littleEndian32(bytes + 14);
        // The 12-byte header variant stores 16-bit sizes; the others read here use 32-bit fields.
        if (headerSize == 12) {
            width = std::uint32_t{bytes[18]} | (std::uint32_t{bytes[19]} << 8);
            height = std::uint32_t{bytes[20]} | (std::uint32_t{bytes[21]} << 8);
        } else {
            width = littleEndian32(bytes + 18);
            // Negative heights are top-down bitmaps.
            const auto signedHeight = static_cast<std::int32_t>(littleEndian32(bytes + 22));
            // Negating in unsigned arithmetic avoids signed overflow for the lowest int32: -20
            // becomes 20.
            height = signedHeight < 0 ? 0u - static_cast<std::uint32_t>(signedHeight)
                                      : static_cast<std::uint32_t>(signedHeight);
        }
    } else {
        reason = "not a PNG, JPEG or BMP file";
        return false;
    }
    if (width == 0 || height == 0 || width > maxSide || height > maxSide) {
        reason = std::string(out.format) + " header says " + std::to_string(width) + "x" +
                 std::to_string(height) + " pixels (each side must be 1 to " +
                 std::to_string(maxSide) + ")";
        return false;
    }
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    return true;
}

} // namespace engine
