/*
 * Takes an application through launch, background, foreground and shutdown, and puts its callbacks
 * and the store's flush trace lines into one list, so that their relative order can be compared.
 * The same folder is then opened again to show that the value written in the background callback
 * reached the disk.
 */
#include "engine/platform/Application.h"

#include "engine/base/Trace.h"
#include "engine/platform/UserDefault.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace engine;

namespace {

class RecordingApplication : public Application {
  public:
    explicit RecordingApplication(std::vector<std::string>& log) : log_(log) {}
    bool applicationDidFinishLaunching() override {
        log_.push_back("launch");
        return true;
    }
    void applicationDidEnterBackground() override {
        log_.push_back("background");
        // Written without a flush, as the game's sound switches are.
        UserDefault::instance().setBoolForKey("sound_state", false);
    }
    void applicationWillEnterForeground() override { log_.push_back("foreground"); }

  private:
    std::vector<std::string>& log_;
};

} // namespace

TEST(ApplicationTest, TheStoreIsFlushedAfterTheBackgroundCallbackAndAtExit) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("application-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    // Cleared first, so a store left by an earlier run cannot supply the value read at the end.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    UserDefault::instance().useFolder(folder.string());

    std::vector<std::string> log;
    // The sink writes into the local log, so tracing is closed before that vector goes out of
    // scope.
    Trace::openSink([&](std::string_view line) {
        if (line.find(R"("op":"flush")") != std::string_view::npos) {
            log.push_back("flush");
        }
    });
    {
        RecordingApplication application(log);
        EXPECT_EQ(Application::instance(), &application);
        EXPECT_TRUE(application.launch());
        application.enterBackground();
        application.enterForeground();
        application.shutdown();
    }
    Trace::close();
    EXPECT_EQ(Application::instance(), nullptr);
    EXPECT_EQ(log,
              (std::vector<std::string>{"launch", "background", "flush", "foreground", "flush"}));

    // What the background callback wrote is on disk: a fresh store reads it back.
    UserDefault::instance().useFolder(folder.string());
    // The default is the opposite of what was stored: a lost write would read as true and fail.
    EXPECT_FALSE(UserDefault::instance().getBoolForKey("sound_state", true));
    std::filesystem::remove_all(folder);
}
