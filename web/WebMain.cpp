// The page's entry: a QA run (?seed=N&script=URL) goes through the desktop's headless runner,
// with its trace on the console; otherwise the game plays on the canvas.
#include "Classes/GameApplication.h"
#include "desktop/Runner.h"
#include "engine/audio/AudioEngine.h"
#include "engine/backends/sdl/SdlBackends.h"
#include "engine/backends/sdl/SdlMixerAudio.h"
#include "engine/base/Log.h"
#include "engine/platform/Application.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/MainThreadQueue.h"
#include "engine/platform/View.h"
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
int web_canvas_pixel_width();
int web_canvas_pixel_height();
void web_qa_finished(int status);
// Null when the query has none; else malloc'd.
char* web_query_device();
}

namespace {

// The game and its loop live as long as the page: main returns to the browser.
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

int play() {
    // The backends the engine's seams use (a script's run registers them in the runner).
    engine::registerSdlBackends();
    engine::FileUtils& files = engine::FileUtils::instance();
    files.setResourceRoot("/Resources/");
    files.setWritablePath("/data/");
    const int width = web_canvas_pixel_width();
    const int height = web_canvas_pixel_height();
    // The frame is the canvas in device pixels, so the view's height follows the phone's.
    engine::View::setDefaultFrameSize(
        engine::Size(static_cast<float>(width), static_cast<float>(height)));
    engine::AudioEngine::setInstance(engine::SdlMixerAudio::createOrSilent());
    engine::MainThreadQueue::instance().setEngineThread(std::this_thread::get_id());
    application.reset(GameApplication::createFromNativeStartup());
    loop = std::make_unique<web::WebLoop>(*application, width, height);
    if (!loop->open() || !application->launch()) {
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
}

int main() {
    return web_query_has_script() != 0 ? runScript() : play();
}
