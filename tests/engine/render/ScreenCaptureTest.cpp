#include "engine/render/ScreenCapture.h"

#include "engine/base/AutoreleasePool.h"
#include "engine/base/Trace.h"
#include "engine/media/ImageDecoder.h"
#include "engine/platform/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/MainThreadQueue.h"
#include "engine/platform/View.h"
#include "engine/scene/ColorLayer.h"
#include "engine/scene/Scene.h"
#include "tests/engine/render/RenderTestSupport.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <unistd.h>

namespace engine {
namespace {

struct Answer {
    bool ok = false;
    std::string path;
};

class ScreenCaptureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/capture-test-XXXXXX";
        folder = std::string(mkdtemp(pattern)) + "/";
        FileUtils::instance().setWritablePath(folder);
        Director& director = Director::instance();
        director.resetForTests();
        director.setView(View::create("capture test", Size{120, 80}));
        // Left half red, right half the black clear colour.
        Scene* scene = Scene::create();
        scene->addChild(ColorLayer::create(Color4B{255, 0, 0, 255}, 60, 80));
        director.runWithScene(scene);
        offscreen = OffscreenRenderer::create(120, 80);
        ASSERT_NE(offscreen, nullptr);
        Trace::openSink([this](std::string_view line) {
            if (line.find("\"ev\":\"capture\"") != std::string_view::npos) {
                traced.emplace_back(line.substr(line.find("\"ev\"")));
            }
        });
    }
    void TearDown() override {
        ScreenCapture::instance().waitForWorkers();
        ScreenCapture::instance().setWaitForEncoder(true);
        Trace::close();
        Director::instance().resetForTests();
        AutoreleasePool::instance().drain();
        std::filesystem::remove_all(folder);
    }

    CaptureCallback recordInto(std::optional<Answer>& answer) {
        return [&answer](bool ok, const std::string& path) { answer = Answer{ok, path}; };
    }

    std::string folder;
    std::unique_ptr<OffscreenRenderer> offscreen;
    NullRenderer null;
    std::vector<std::string> traced;
};

TEST_F(ScreenCaptureTest, HeadlessCaptureAnswersOneFrameLaterWithTheDrawnPicture) {
    Director& director = Director::instance();
    director.stepFrame(null);
    std::optional<Answer> answer;
    captureScreen(recordInto(answer), "result.png");
    EXPECT_TRUE(ScreenCapture::instance().hasPendingRequest());
    director.stepFrame(*offscreen);
    EXPECT_FALSE(answer) << "the answer must wait for the next frame's queued functions";
    EXPECT_FALSE(ScreenCapture::instance().hasPendingRequest());
    director.stepFrame(null);
    ASSERT_TRUE(answer) << "no answer in the frame after the capture";
    EXPECT_TRUE(answer->ok);
    EXPECT_EQ(answer->path, folder + "result.png");
    ASSERT_EQ(traced.size(), 1u);
    EXPECT_EQ(traced[0], R"("ev":"capture","path":")" + folder + R"(result.png","ok":true})");

    std::ifstream in(answer->path, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    DecodedImage image;
    ASSERT_TRUE(defaultImageDecoder().decode(bytes.data(), bytes.size(), answer->path, image));
    ASSERT_EQ(image.width, 120);
    ASSERT_EQ(image.height, 80);
    auto pixel = [&](int x, int y) {
        const std::size_t i = static_cast<std::size_t>(y * image.width + x) * 4;
        return Color4B{image.rgba[i], image.rgba[i + 1], image.rgba[i + 2], image.rgba[i + 3]};
    };
    EXPECT_TRUE(testing::near(pixel(30, 40), {255, 0, 0, 255}))
        << "left half: got " << testing::describe(pixel(30, 40));
    EXPECT_TRUE(testing::near(pixel(90, 40), {0, 0, 0, 255}))
        << "right half: got " << testing::describe(pixel(90, 40));
}

TEST_F(ScreenCaptureTest, CapturesThatCannotBeWrittenAnswerFalse) {
    struct Case {
        const char* what;
        std::string fileName;
        bool drawWithPixels;
    } cases[] = {
        {"a folder that does not exist", "no/such/folder/x.png", true},
        {"a frame drawn without pixels", "x.png", false},
        {"an empty name", "", true},
    };
    Director& director = Director::instance();
    for (const Case& c : cases) {
        traced.clear();
        std::optional<Answer> answer;
        captureScreen(recordInto(answer), c.fileName);
        if (c.drawWithPixels) {
            director.stepFrame(*offscreen);
        } else {
            director.stepFrame(null);
        }
        director.stepFrame(null);
        ASSERT_TRUE(answer) << c.what << ": no answer";
        EXPECT_FALSE(answer->ok) << c.what << ": expected failure";
        EXPECT_EQ(traced.size(), 1u) << c.what;
        EXPECT_TRUE(std::filesystem::is_empty(folder)) << c.what << ": left a file behind";
    }
}

TEST_F(ScreenCaptureTest, WindowedCaptureAnswersOnceTheEncoderIsDone) {
    ScreenCapture::instance().setWaitForEncoder(false);
    std::optional<Answer> answer;
    captureScreen(recordInto(answer), "window.png");
    Director::instance().stepFrame(*offscreen);
    EXPECT_FALSE(answer);
    ScreenCapture::instance().waitForWorkers();
    MainThreadQueue::instance().runPending();
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->ok);
    EXPECT_TRUE(std::filesystem::exists(folder + "window.png"));
}

} // namespace
} // namespace engine
