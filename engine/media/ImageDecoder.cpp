#include "engine/media/ImageDecoder.h"

#include "engine/base/Log.h"

#include <atomic>

namespace engine {

namespace {

// Stands in until the runner registers a backend, so a missing registration shows as a named
// failure instead of a crash.
class NoImageDecoder final : public ImageDecoder {
  public:
    bool decode(const std::uint8_t*, std::size_t, const std::string& nameForErrors,
                DecodedImage&) override {
        LOG_ERROR("engine", "cannot decode %s: no image decoder was registered",
                  nameForErrors.c_str());
        return false;
    }
};

std::atomic<ImageDecoder*> registered{nullptr};

} // namespace

void registerImageDecoder(ImageDecoder* decoder) {
    registered.store(decoder);
}

ImageDecoder& defaultImageDecoder() {
    static NoImageDecoder none;
    ImageDecoder* decoder = registered.load();
    return decoder != nullptr ? *decoder : none;
}

} // namespace engine
