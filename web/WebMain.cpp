// The page's entry: a QA run (?seed=N&script=URL) goes through the desktop's headless runner,
// with its trace on the console; otherwise the game plays on the canvas.
#include "Classes/GameApplication.h"
#include "Classes/platform/NativeBridge.h"
#include "Classes/screens/HelpLayer.h"
#include "Classes/screens/TitleLayer.h"
#include "desktop/NodeDump.h"
#include "desktop/Runner.h"
#include "engine/audio/AudioEngine.h"
#include "engine/backends/sdl/SdlBackends.h"
#include "engine/backends/sdl/SdlMixerAudio.h"
#include "engine/base/Log.h"
#include "engine/platform/Application.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/MainThreadQueue.h"
#include "engine/platform/View.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/Director.h"
#include "web/WebLoop.h"

#include <cstdio>
#include <cstdlib>
#include <emscripten/emscripten.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

extern "C" {
// host.js: the page's query and canvas.
int web_query_seed();
int web_query_has_script();
void web_qa_finished(int status);
// Null when the query has none; else malloc'd.
char* web_query_device();
}

namespace {

// The engine's services, the game and its loop live as long as the page: main returns to the
// browser. A QA run's runtime is the runner's own.
std::unique_ptr<engine::Runtime> runtime;
std::unique_ptr<engine::Application> application;
std::unique_ptr<web::WebLoop> loop;

std::string queryDevice() {
    char* text = web_query_device();
    std::string device = text ? text : "";
    std::free(text);
    return device;
}

int runScript() {
    // The trace file "-" is standard output, which the page prints line by line to the console.
    std::vector<std::string> args{"--headless", "--resources", "/Resources",
                                  "--data-dir", "/qa-data",    "--script",
                                  "/qa.script", "--trace",     "-"};
    if (const int seed = web_query_seed(); seed >= 0) {
        args.insert(args.end(), {"--seed", std::to_string(seed)});
    }
    // ?device=WxH, as --device WxH; a bad one is refused by the runner as on the command line.
    if (const std::string device = queryDevice(); !device.empty()) {
        args.insert(args.end(), {"--device", device});
    }
    const int status = desktop::Runner::run(args);
    std::fflush(stdout);
    web_qa_finished(status);
    return status;
}

// Scenes lay out once, from the view they are made in, and a game under way reads the view as
// it plays: only the title, which holds nothing a fresh one would lose, is rebuilt for a new
// view, and not while its help is open. Every other scene keeps its view; the title after it
// takes the new one.
web::Relayout titleRelayout() {
    return {[] {
                const auto* title =
                    dynamic_cast<TitleLayer*>(engine::Director::instance().runningScene());
                if (!title) {
                    return false;
                }
                for (const engine::Node* child : title->children()) {
                    if (dynamic_cast<const HelpLayer*>(child)) {
                        return false;
                    }
                }
                return true;
            },
            []() -> engine::Scene* {
                engine::Scene* title = TitleLayer::scene();
                // The host hears the window size again, as at launch.
                const engine::Size window = engine::Director::instance().windowSize();
                setWindowSize(window.width, window.height);
                return title;
            }};
}

int play() {
    runtime = std::make_unique<engine::Runtime>();
    // The backends the engine's seams use (a script's run registers them in the runner).
    engine::registerSdlBackends();
    engine::FileUtils& files = engine::FileUtils::instance();
    files.setResourceRoot("/Resources/");
    files.setWritablePath("/data/");
    engine::AudioEngine::setInstance(engine::SdlMixerAudio::createOrSilent());
    engine::MainThreadQueue::instance().setEngineThread(std::this_thread::get_id());
    application.reset(GameApplication::createFromNativeStartup());
    loop = std::make_unique<web::WebLoop>(*application, titleRelayout());
    if (!loop->open()) {
        LOG_ERROR("web", "the game did not start");
        return 1;
    }
    // The frame is the canvas in device pixels, so the view's height follows the phone's.
    engine::View::setDefaultFrameSize(loop->framePixels());
    if (!application->launch()) {
        LOG_ERROR("web", "the game did not start");
        return 1;
    }
    loop->start();
    return 0;
}

} // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void web_visibility(int hidden) {
    if (loop) {
        loop->setHidden(hidden != 0);
    }
}

EMSCRIPTEN_KEEPALIVE void web_storeSynced(int ok) {
    if (loop) {
        loop->storeSynced(ok != 0);
    }
}

// The frames stepped so far: with the main loop paused, the page's check captures the same
// frame natively and compares the pictures.
EMSCRIPTEN_KEEPALIVE double web_frameCount() {
    return static_cast<double>(engine::Director::instance().frameCount());
}

// The running scene's QA dump on the console, as "dump scene: {...}", for a page played by
// hand or by the check (a script's dumps go through its own `dump` lines).
EMSCRIPTEN_KEEPALIVE void web_dumpScene() {
    if (const engine::Scene* scene = engine::Director::instance().runningScene()) {
        std::printf("dump scene: %s\n", desktop::NodeDump::toJson(*scene).c_str());
    } else {
        std::printf("dump scene: no scene runs\n");
    }
    std::fflush(stdout);
}
}

int main() {
    return web_query_has_script() != 0 ? runScript() : play();
}
