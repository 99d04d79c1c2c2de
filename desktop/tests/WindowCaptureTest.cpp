// Screen captures from a real window (needs an X server: tools/test.sh runs the tests under
// xvfb-run). One shown frame carries several 1/60 s steps and only the last is drawn to the
// window, so a capture asked for in any other step must still get the pixels of a drawn frame.
#include "desktop/WindowLoop.h"
#include "desktop/tests/ExecutableRun.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/media/ImageDecoder.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/MainThreadQueue.h"
#include "engine/platform/View.h"
#include "engine/render/ScreenCapture.h"
#include "engine/scene/ColorLayer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <thread>

// clang says whether AddressSanitizer is on through __has_feature, GCC through a macro.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DESKTOP_TEST_ASAN 1
#endif
#endif

namespace {

namespace fs = std::filesystem;

constexpr int deviceWidth = 120;
constexpr int deviceHeight = 80;

struct Answer {
    bool ok = false;
    std::string path;
};

class WindowCaptureTest : public ::testing::Test {
  protected:
    void SetUp() override {
#if defined(__SANITIZE_ADDRESS__) || defined(DESKTOP_TEST_ASAN)
        GTEST_SKIP() << "the software OpenGL driver keeps allocations past its unloading, "
                        "which the leak checker cannot tell from ours";
#endif
        if (!std::getenv("DISPLAY")) {
            GTEST_SKIP() << "no display (run under xvfb-run)";
        }
        folder = desktop_tests::makeTemporaryFolder("cloudstepper-window-capture");
        ASSERT_FALSE(folder.empty());
        engine::FileUtils::instance().setWritablePath(folder.string() + "/");
        engine::Director& director = engine::Director::instance();
        director.setView(engine::View::create("Game", engine::Size{deviceWidth, deviceHeight}));
        // Left half red over the black clear colour.
        engine::Scene* scene = engine::Scene::create();
        scene->addChild(engine::ColorLayer::create(engine::Color4B{255, 0, 0, 255},
                                                   deviceWidth / 2.0f, deviceHeight));
        director.runWithScene(scene);

        engine::MainThreadQueue::instance().setEngineThread(std::this_thread::get_id());
        desktop::WindowLoop::Setup setup;
        setup.deviceWidth = deviceWidth;
        setup.deviceHeight = deviceHeight;
        setup.zoom = 1;
        setup.dataDir = folder.string() + "/";
        loop.emplace(setup);
        if (!loop->open()) {
            GTEST_SKIP() << "no window on this display";
        }
    }
    void TearDown() override {
        engine::ScreenCapture::instance().waitForWorkers();
        engine::MainThreadQueue::instance().runPending();
        loop.reset();
        engine::ScreenCapture::instance().setWaitForEncoder(true);
        engine::AutoreleasePool::instance().drain();
        engine::FileUtils::instance().setWritablePath("");
        if (!folder.empty()) {
            desktop_tests::removeFolder(folder);
        }
    }

    fs::path folder;
    std::optional<desktop::WindowLoop> loop;
};

TEST_F(WindowCaptureTest, ACaptureAskedForInAnyStepOfAShownFrameGetsThePicture) {
    struct Case {
        int steps;
        int askedInStep;
    } cases[] = {{3, 1}, {3, 2}, {3, 3}, {4, 1}, {1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE("asked for in step " + std::to_string(c.askedInStep) + " of " +
                     std::to_string(c.steps));
        const std::string name =
            "shot-" + std::to_string(c.steps) + "-" + std::to_string(c.askedInStep) + ".png";
        std::optional<Answer> answer;
        int step = 0;
        // Posted before the step, so the request is made inside it, as a host callback's is.
        loop->setBeforeStep([&] {
            if (++step != c.askedInStep) {
                return;
            }
            engine::MainThreadQueue::instance().post([&answer, name] {
                engine::captureScreen(
                    [&answer](bool ok, const std::string& path) {
                        answer = Answer{ok, path};
                    },
                    name);
            });
        });
        loop->showFrame(c.steps);
        loop->setBeforeStep(nullptr);
        // A window does not wait for the encoder; its answer comes once the file is written.
        engine::ScreenCapture::instance().waitForWorkers();
        engine::MainThreadQueue::instance().runPending();
        loop->showFrame(1);
        engine::ScreenCapture::instance().waitForWorkers();
        engine::MainThreadQueue::instance().runPending();

        ASSERT_TRUE(answer) << "the capture was never answered";
        EXPECT_TRUE(answer->ok) << "the capture failed";
        EXPECT_EQ(answer->path, folder.string() + "/" + name);
        const std::string bytes = desktop_tests::readFile(folder / name);
        engine::DecodedImage image;
        ASSERT_TRUE(engine::defaultImageDecoder().decode(
            reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), name, image))
            << "no picture in " << name;
        ASSERT_EQ(image.width, deviceWidth);
        ASSERT_EQ(image.height, deviceHeight);
        auto red = [&](int x, int y) {
            return image.rgba[static_cast<std::size_t>(y * image.width + x) * 4];
        };
        EXPECT_GT(red(deviceWidth / 4, deviceHeight / 2), 200) << "the left half is red";
        EXPECT_LT(red(deviceWidth * 3 / 4, deviceHeight / 2), 50) << "the right half is black";
    }
}

} // namespace
