#include "desktop/Runner.h"

#include "desktop/CommandLine.h"
#include "desktop/HeadlessLoop.h"
#include "desktop/Script.h"
#include "desktop/ScriptRunner.h"
#include "desktop/WindowLoop.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/SilentAudio.h"
#include "engine/backends/sdl/SdlMixerAudio.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/base/Trace.h"
#include "engine/platform/Application.h"
#include "engine/platform/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/View.h"
#include "engine/render/ScreenCapture.h"

#include <SDL.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <system_error>

#ifdef CLOUDSTEPPER_HAS_GAME
#include "Classes/GameApplication.h"
#else
#include "desktop/DemoApplication.h"
#endif

namespace desktop {

namespace {

#ifdef CLOUDSTEPPER_HAS_GAME
using ApplicationClass = GameApplication;
#else
using ApplicationClass = DemoApplication;
#endif

void fail(const std::string& message) {
    std::fprintf(stderr, "cloudstepper: %s\n", message.c_str());
}

bool readScript(const std::string& path, std::string& text) {
    if (path == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        return true;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return false;
    }
    std::ostringstream contents;
    contents << file.rdbuf();
    text = contents.str();
    return !file.bad();
}

std::string withSlash(std::string path) {
    if (!path.empty() && path.back() != '/') {
        path += '/';
    }
    return path;
}

} // namespace

int Runner::run(const std::vector<std::string>& args) {
    Options options;
    std::string error;
    if (!CommandLine::parse(args, options, error)) {
        fail(error);
        return 2;
    }
    if (options.help) {
        std::fputs(CommandLine::helpText(CLOUDSTEPPER_RESOURCES).c_str(), stdout);
        std::printf("\nBuild: %s\n", CLOUDSTEPPER_BUILD_ID);
        return 0;
    }
    engine::Log::setLevel(options.logLevel);

    const std::string resources =
        options.resources.empty() ? std::string(CLOUDSTEPPER_RESOURCES) : options.resources;
    std::error_code fileError;
    if (!std::filesystem::is_directory(resources, fileError)) {
        fail("resource folder '" + resources +
             "' not found (build the resources first, or pass --resources DIR)");
        return 1;
    }
    engine::FileUtils& files = engine::FileUtils::instance();
    files.setResourceRoot(withSlash(resources));
    if (!options.dataDir.empty()) {
        std::filesystem::create_directories(options.dataDir, fileError);
        if (!std::filesystem::is_directory(options.dataDir, fileError)) {
            fail("cannot make the data folder '" + options.dataDir + "'");
            return 1;
        }
        files.setWritablePath(withSlash(options.dataDir));
    }
    const std::string dataDir = withSlash(files.writablePath());

    ParsedScript script;
    const bool scripted = !options.script.empty();
    if (scripted) {
        std::string text;
        if (!readScript(options.script, text)) {
            fail("cannot read the script '" + options.script + "'");
            return 1;
        }
        script = Script::parse(text);
    }
    // A script's seed lines all come before its first frame; the last one wins over --seed.
    std::optional<std::uint64_t> seed = options.seed;
    for (const ScriptCommand& command : script.commands) {
        if (command.kind == ScriptCommand::Kind::Seed) {
            seed = command.count;
        }
    }
    if (seed) {
        engine::seedRandom(*seed);
        engine::setDeterministicClock(true);
    }
    if (!options.trace.empty() && !engine::Trace::open(options.trace)) {
        fail("cannot open the trace file '" + options.trace + "'");
        return 1;
    }
    LOG_INFO("main", "build %s, resources %s, data %s", CLOUDSTEPPER_BUILD_ID, resources.c_str(),
             dataDir.c_str());

    engine::View::setDefaultFrameSize(engine::Size(static_cast<float>(options.deviceWidth),
                                                   static_cast<float>(options.deviceHeight)));
    engine::Director& director = engine::Director::instance();
    director.setForceDisplayStats(options.stats);
    engine::ScreenCapture& capture = engine::ScreenCapture::instance();

    std::unique_ptr<WindowLoop> window;
    if (!options.headless) {
        WindowLoop::Setup setup;
        setup.deviceWidth = options.deviceWidth;
        setup.deviceHeight = options.deviceHeight;
        setup.zoom = options.zoom.value_or(0.0f);
        setup.stats = options.stats;
        setup.dataDir = dataDir;
        window = std::make_unique<WindowLoop>(setup);
    }
    // Headless runs never open an audio device; a window falls back to silence by itself.
    engine::AudioEngine::setInstance(options.headless ? std::unique_ptr<engine::AudioEngine>(
                                                            std::make_unique<engine::SilentAudio>())
                                                      : engine::SdlMixerAudio::createOrSilent());

    int status = 0;
    {
        ApplicationClass application;
        if (window) {
            window->setApplication(&application);
            if (!window->open()) {
                fail("cannot open a window (use --headless to run without one)");
                status = 1;
            }
        }
        if (status == 0 && !application.launch()) {
            fail("the application did not launch");
            status = 1;
        }
        if (status == 0) {
            HeadlessLoop headless(options.deviceWidth, options.deviceHeight);
            FrameLoop& loop = window ? static_cast<FrameLoop&>(*window) : headless;
            if (scripted) {
                ScriptRunner::Setup setup;
                setup.loop = &loop;
                setup.application = &application;
                setup.dataDir = dataDir;
                setup.buildId = CLOUDSTEPPER_BUILD_ID;
                status = ScriptRunner(setup).run(script);
            } else if (window && !options.frames) {
                window->runInteractive();
            } else {
                const std::int64_t frames = options.frames.value_or(0);
                for (std::int64_t i = 0; i < frames; ++i) {
                    if (director.isAnimating() && !loop.stepFrame()) {
                        break;
                    }
                }
            }
        }
        // Captures still being encoded finish before the store and the trace close.
        capture.waitForWorkers();
        application.shutdown();
        director.end();
        window.reset();
    }
    engine::AudioEngine::setInstance(nullptr);
    engine::Trace::close();
    return status;
}

} // namespace desktop
