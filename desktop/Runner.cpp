#include "desktop/Runner.h"

#include "Classes/GameApplication.h"
#include "desktop/Autopilot.h"
#include "desktop/AutopilotPolicy.h"
#include "desktop/CommandLine.h"
#include "desktop/DataFolderLock.h"
#include "desktop/HeadlessLoop.h"
#include "desktop/InputRecorder.h"
#include "desktop/QuitRequest.h"
#include "desktop/ResourceFolder.h"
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
#include "engine/platform/MainThreadQueue.h"
#include "engine/platform/View.h"
#include "engine/render/ScreenCapture.h"

#include <SDL.h>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <random>
#include <system_error>
#include <thread>

namespace desktop {

namespace {

// The one application, made as the platform's glue makes it: through the game's native
// start-up hook.
std::unique_ptr<engine::Application> createApplication() {
    return std::unique_ptr<engine::Application>(GameApplication::createFromNativeStartup());
}

// Says what failed, on standard error; returns the exit status it calls for.
int fail(const std::string& message) {
    std::fprintf(stderr, "cloudstepper: %s\n", message.c_str());
    return 1;
}

// Options that each make sense alone but not together; the exit status, or 0 to go on.
int refuseConflicts(const Options& options) {
    std::error_code differs;
    if (!options.trace.empty() && options.trace != "-" && !options.script.empty() &&
        (options.trace == options.script ||
         std::filesystem::equivalent(options.trace, options.script, differs))) {
        fail("--trace '" + options.trace +
             "' is the script file; the trace would write over the script (pick another "
             "--trace FILE)");
        return 2;
    }
    if (!options.autoplay.empty()) {
        const std::string reason =
            Autopilot::cannotPlayOn(options.deviceWidth, options.deviceHeight);
        if (!reason.empty()) {
            return fail(reason);
        }
    }
    return 0;
}

std::string withSlash(std::string path) {
    if (!path.empty() && path.back() != '/') {
        path += '/';
    }
    return path;
}

// A run of the autopilot that nothing else ends stops after this many frames per game asked
// for (ten minutes of climbing each).
constexpr std::int64_t autoplayFramesPerGame = 60 * 60 * 10;

// Says, before anything runs, where a replay's recorded seed or build differs from this run.
void checkReplay(const ParsedScript& script, const Options& options,
                 const std::string& scriptName) {
    for (const ScriptCommand& command : script.commands) {
        if (command.kind == ScriptCommand::Kind::Seed && options.seed &&
            *options.seed != command.count) {
            std::fprintf(stderr,
                         "cloudstepper: %s was recorded with seed %llu but --seed says %llu; "
                         "replaying with the script's seed %llu\n",
                         scriptName.c_str(), static_cast<unsigned long long>(command.count),
                         static_cast<unsigned long long>(*options.seed),
                         static_cast<unsigned long long>(command.count));
        }
        if (command.kind == ScriptCommand::Kind::Build && command.text != CLOUDSTEPPER_BUILD_ID) {
            std::fprintf(stderr,
                         "cloudstepper: %s (line %d) was written by build %s, this is build %s; "
                         "the replay may differ\n",
                         scriptName.c_str(), command.line, command.text.c_str(),
                         CLOUDSTEPPER_BUILD_ID);
        }
    }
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
        const std::string folders = ResourceFolder::describe(ResourceFolder::forThisProgram({}));
        std::fputs(CommandLine::helpText(folders).c_str(), stdout);
        std::printf("\nBuild: %s\n", CLOUDSTEPPER_BUILD_ID);
        return 0;
    }
    engine::Log::setLevel(options.logLevel);
    if (!options.record.empty() && !options.script.empty()) {
        fail("--record writes the input of a window or autopilot session; a script is already "
             "a replay (drop --record or --script)");
        return 2;
    }
    if (const int status = refuseConflicts(options)) {
        return status;
    }

    const std::string resources =
        ResourceFolder::find(ResourceFolder::forThisProgram(options.resources), error);
    if (resources.empty()) {
        return fail(error);
    }
    std::error_code fileError;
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
    // Held to the end of the run: two games on one folder would overwrite each other's store.
    DataFolderLock lock;
    if (!lock.take(dataDir, error)) {
        return fail(error);
    }

    ParsedScript script;
    const bool scripted = !options.script.empty();
    if (scripted) {
        std::string text;
        if (!Script::read(options.script, text, error)) {
            return fail(error);
        }
        script = Script::parse(text);
    }
    // Nothing was written before this point; from here on an outside quit has a run to end.
    QuitRequest::serve();
    checkReplay(script, options, options.script);
    // A script's seed lines all come before its first frame; the last one wins over --seed.
    std::optional<std::uint64_t> seed = options.seed;
    // A recording and an autopilot run are always seeded, so they can be played again.
    if (!seed && (!options.record.empty() || !options.autoplay.empty())) {
        seed = std::random_device()() & 0x7fffffffu;
        LOG_INFO("main", "seeded with %llu (pass --seed to repeat this run)",
                 static_cast<unsigned long long>(*seed));
    }
    for (const ScriptCommand& command : script.commands) {
        if (command.kind == ScriptCommand::Kind::Seed) {
            seed = command.count;
        }
    }
    if (seed) {
        engine::seedRandom(*seed);
        engine::setDeterministicClock(true);
    }
    InputRecorder recorder;
    const bool recording = !options.record.empty();
    if (recording && !recorder.open(options.record, *seed, CLOUDSTEPPER_BUILD_ID)) {
        return fail(recorder.error());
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
        // This thread runs the game: host calls from any other thread are handed over to it.
        engine::MainThreadQueue::instance().setEngineThread(std::this_thread::get_id());
        const std::unique_ptr<engine::Application> made = createApplication();
        engine::Application& application = *made;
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
            std::unique_ptr<Autopilot> autopilot;
            if (!options.autoplay.empty()) {
                Autopilot::Setup setup;
                setup.policy = AutopilotPolicy::create(options.autoplay);
                setup.policyName = options.autoplay;
                setup.seed = *seed;
                setup.games = options.games;
                setup.touch = [&recorder, recording](engine::TouchPhase phase, int finger,
                                                     engine::Vec2 location) {
                    if (recording) {
                        recorder.touch(phase, finger, location);
                    } else {
                        engine::Director::instance().queueTouch(phase, finger, location);
                    }
                };
                autopilot = std::make_unique<Autopilot>(std::move(setup));
            }
            if (window && recording) {
                window->setRecorder(&recorder);
            }
            loop.setBeforeStep([&] {
                if (autopilot) {
                    autopilot->beforeStep(director.runningScene());
                    if (window && autopilot->finished()) {
                        window->requestQuit();
                    }
                }
                recorder.stepping();
            });
            const std::clock_t cpuStart = std::clock();
            if (scripted) {
                ScriptRunner::Setup setup;
                setup.loop = &loop;
                setup.application = &application;
                setup.dataDir = dataDir;
                status = ScriptRunner(setup).run(script);
            } else if (window && !options.frames) {
                window->runInteractive();
            } else {
                // Headless, the autopilot's run ends with its games (or the frame cap).
                const std::int64_t frames =
                    options.frames.value_or(autopilot ? autoplayFramesPerGame * options.games : 0);
                for (std::int64_t i = 0; i < frames; ++i) {
                    if ((autopilot && autopilot->finished()) || QuitRequest::requested()) {
                        break;
                    }
                    if (director.isAnimating() && !loop.stepFrame()) {
                        break;
                    }
                }
            }
            if (autopilot) {
                autopilot->stop();
                const double cpu = static_cast<double>(std::clock() - cpuStart) /
                                   static_cast<double>(CLOCKS_PER_SEC);
                const auto games = static_cast<double>(autopilot->results().size());
                // On standard error: standard output carries only the games' lines.
                std::fprintf(
                    stderr, "autoplay: %zu games in %.3f s of CPU (%.2f ms a game, %.1f games/s)\n",
                    autopilot->results().size(), cpu, games > 0 ? 1000.0 * cpu / games : 0.0,
                    cpu > 0 ? games / cpu : 0.0);
            }
            loop.setBeforeStep(nullptr);
            if (!recorder.finish()) {
                status = fail(recorder.error());
            }
        }
        // However the loop ended (its script, `quit`, the window closed, a signal, the Java
        // host's exit), the same shutdown. Captures still being encoded finish before the
        // store and the trace close.
        capture.waitForWorkers();
        application.shutdown();
        director.end();
        window.reset();
    }
    engine::AudioEngine::setInstance(nullptr);
    if (!engine::Trace::close()) {
        status = fail(engine::Trace::failure());
    }
    QuitRequest::clear();
    return status;
}

} // namespace desktop
