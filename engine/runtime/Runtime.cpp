/*
 * Builds the engine's services in the order the header declares them, each paired with a name such
 * as "Director", the one Director::instance() looks up; sound starts out silent, and the
 * application slot stays empty until the runner fills it.
 */
#include "engine/runtime/Runtime.h"

#include "engine/audio/SilentAudio.h"

#include <utility>

namespace engine {

Runtime::Runtime()
    : files_("FileUtils", std::make_unique<FileUtils>()),
      store_("UserDefault", std::make_unique<UserDefault>()),
      audio_("AudioEngine", std::make_unique<SilentAudio>()),
      textures_("TextureCache", std::make_unique<TextureCache>()),
      frames_("SpriteFrameCache", std::make_unique<SpriteFrameCache>()),
      scheduler_("Scheduler", std::make_unique<Scheduler>()),
      captures_("ScreenCapture", std::make_unique<ScreenCapture>()),
      pool_("AutoreleasePool", std::make_unique<AutoreleasePool>()),
      director_("Director", std::make_unique<Director>()) {}

Runtime::~Runtime() = default;

// Adopting a second application destroys the first at once.
void Runtime::adoptApplication(std::unique_ptr<Application> application) {
    application_ = std::move(application);
}

} // namespace engine
