/*
 * Compares the JSON lines that the trace writes with the exact text expected for them. The fixture
 * sends the lines to a vector through a sink, while the file test at the end goes through open and
 * reads the result back from disk. The sink and the frame number are static state of Trace, so
 * tests close the trace and set the frame back to 0 for whoever runs next.
 */
#include "engine/base/Trace.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace engine;

namespace {

class TraceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Trace::openSink([this](std::string_view line) { lines.emplace_back(line); });
        Trace::setFrame(0);
    }
    void TearDown() override {
        // The sink captures this fixture, so it has to be gone before the fixture and its lines
        // are destroyed.
        Trace::close();
        Trace::setFrame(0);
    }
    std::vector<std::string> lines;
};

} // namespace

TEST_F(TraceTest, EveryEventKindWritesItsKeysInOrder) {
    struct Case {
        std::uint64_t frame;
        // Held as a function so that the loop can set the frame before the event is written.
        std::function<void()> write;
        const char* expected;
    };
    // The time is the frame divided by 60: frame 90 gives 1.5 and frame 3 gives 0.05. A host or
    // hostcall line without a result leaves the key out, whereas an event without data writes
    // null. The lowest int is spelled as a subtraction because 2147483648 does not fit a 32-bit
    // int.
    const Case cases[] = {
        {0, [] { Trace::scene("TitleLayer"); },
         R"({"frame":0,"t":0,"ev":"scene","name":"TitleLayer"})"},
        {1, [] { Trace::replace("GameScene", 0.8f); },
         R"({"frame":1,"t":0.016666666666666666,"ev":"replace","name":"GameScene","seconds":0.8})"},
        {90,
         [] {
             // Mixes argument types in one list. The float 1.0 comes out as 1, and the last
             // parameter becomes the result key.
             Trace::host("showRanking", {1.0f, "text", 7, true}, false);
         },
         R"({"frame":90,"t":1.5,"ev":"host","name":"showRanking","args":[1,"text",7,true],"result":false})"},
        {90, [] { Trace::host("setAdView", {}); },
         R"({"frame":90,"t":1.5,"ev":"host","name":"setAdView","args":[]})"},
        {3, [] { Trace::hostCall("windowSizeX", {}, 320.0f); },
         R"({"frame":3,"t":0.05,"ev":"hostcall","name":"windowSizeX","args":[],"result":320})"},
        {3, [] { Trace::hostCall("hintNormCompleted", {true}); },
         R"({"frame":3,"t":0.05,"ev":"hostcall","name":"hintNormCompleted","args":[true]})"},
        {4, [] { Trace::audio("playEffect", "SE_Jump.mp3"); },
         R"({"frame":4,"t":0.06666666666666667,"ev":"audio","op":"playEffect","file":"SE_Jump.mp3"})"},
        {4, [] { Trace::audio("stopEffects"); },
         R"({"frame":4,"t":0.06666666666666667,"ev":"audio","op":"stopEffects"})"},
        {5, [] { Trace::storeSet("sound_state", true); },
         R"({"frame":5,"t":0.08333333333333333,"ev":"store","op":"set","key":"sound_state","value":true})"},
        {5, [] { Trace::storeSet("cloudstepper_playCount", -2147483647 - 1); },
         R"({"frame":5,"t":0.08333333333333333,"ev":"store","op":"set","key":"cloudstepper_playCount","value":-2147483648})"},
        {5, [] { Trace::storeFlush(); },
         R"({"frame":5,"t":0.08333333333333333,"ev":"store","op":"flush"})"},
        {6, [] { Trace::event("PermissionsResultExternalStorage", true); },
         R"({"frame":6,"t":0.1,"ev":"event","name":"PermissionsResultExternalStorage","data":true})"},
        {6, [] { Trace::event("ShareDeHint"); },
         R"({"frame":6,"t":0.1,"ev":"event","name":"ShareDeHint","data":null})"},
        {7, [] { Trace::capture("/data/shot\".png", true); },
         R"({"frame":7,"t":0.11666666666666667,"ev":"capture","path":"/data/shot\".png","ok":true})"},
    };
    for (const auto& item : cases) {
        lines.clear();
        Trace::setFrame(item.frame);
        item.write();
        ASSERT_EQ(lines.size(), 1u) << item.expected;
        EXPECT_EQ(lines[0], item.expected);
    }
}

TEST_F(TraceTest, InvalidUtf8InTextsStaysValidJson) {
    // The bytes FF and FE never occur in UTF-8. Each one is replaced by U+FFFD, which is EF BF BD
    // in UTF-8, so two bad bytes give two marks and the text around them stays.
    Trace::host("tweet", {std::string("score \xFF\xFE m"), "ok"});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "{\"frame\":0,\"t\":0,\"ev\":\"host\",\"name\":\"tweet\",\"args\":[\"score "
                        "\xEF\xBF\xBD\xEF\xBF\xBD m\",\"ok\"]}");
}

TEST_F(TraceTest, NothingIsWrittenWhenClosed) {
    // TearDown closes once more, so close has to accept a trace that is already closed.
    Trace::close();
    EXPECT_FALSE(Trace::enabled());
    Trace::scene("TitleLayer");
    Trace::storeFlush();
    EXPECT_TRUE(lines.empty());
}

TEST_F(TraceTest, LinesFromManyThreadsStayWhole) {
    std::vector<std::thread> threads;
    threads.reserve(4);
    for (int t = 0; t < 4; ++t) {
        // The fixture's sink appends to a plain vector without a lock, so this relies on Trace
        // calling the sink for one line at a time.
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) {
                Trace::hostCall("tweetCompleted", {t, i, std::string(50, 'x')});
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    ASSERT_EQ(lines.size(), 800u);
    // The order of lines between threads is not fixed, so only the start and the end are checked.
    // A line mixed with another would fail one of them or change the count of 4 * 200.
    const std::string tail = ",\"" + std::string(50, 'x') + "\"]}";
    for (const auto& line : lines) {
        ASSERT_TRUE(line.starts_with(R"({"frame":0,"t":0,"ev":"hostcall","name":"tweetCompleted")"))
            << line;
        ASSERT_TRUE(line.ends_with(tail)) << line;
    }
}

TEST(TraceFileTest, OpenTruncatesAndWritesOneLinePerEvent) {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("cloudstepper-trace-" + std::to_string(::getpid()) + ".jsonl"))
                                 .string();
    {
        // The inner scope closes this stream, so the old text is on disk before the trace opens
        // the same path.
        std::ofstream old(path);
        old << "left over from an earlier run\n";
    }
    ASSERT_TRUE(Trace::open(path));
    Trace::setFrame(2);
    Trace::scene("TitleLayer");
    Trace::storeFlush();
    Trace::close();
    Trace::setFrame(0);
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Removed before the comparison, so a mismatch leaves no file behind.
    std::filesystem::remove(path);
    EXPECT_EQ(text,
              "{\"frame\":2,\"t\":0.03333333333333333,\"ev\":\"scene\",\"name\":\"TitleLayer\"}\n"
              "{\"frame\":2,\"t\":0.03333333333333333,\"ev\":\"store\",\"op\":\"flush\"}\n");

    // A failed open must also leave tracing off.
    EXPECT_FALSE(Trace::open("/nonexistent-folder/trace.jsonl"));
    EXPECT_FALSE(Trace::enabled());
}
