// The engine runtime: what each service can still reach while the runtime ends, that nothing
// is reachable after it, and that the next one starts fresh. No runtime is made for these
// tests; each makes its own.
#include "engine/runtime/Runtime.h"

#include "engine/audio/SilentAudio.h"
#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace engine;

namespace {

// The services in the order the runtime makes them.
std::string servicesAlive() {
    // find() gives null when a service isn't there, where instance() ends the process, so this can
    // be asked at any time, even with no runtime or in the middle of its end. The fixed order
    // makes the resulting text comparable.
    const std::pair<const char*, bool> services[] = {
        {"files", Current<FileUtils>::find() != nullptr},
        {"store", Current<UserDefault>::find() != nullptr},
        {"audio", Current<AudioEngine>::find() != nullptr},
        {"textures", Current<TextureCache>::find() != nullptr},
        {"frames", Current<SpriteFrameCache>::find() != nullptr},
        {"scheduler", Current<Scheduler>::find() != nullptr},
        {"queue", Current<MainThreadQueue>::find() != nullptr},
        {"captures", Current<ScreenCapture>::find() != nullptr},
        {"pool", Current<AutoreleasePool>::find() != nullptr},
        {"application", Application::instance() != nullptr},
        {"director", Current<Director>::find() != nullptr},
    };
    std::string alive;
    for (const auto& [name, found] : services) {
        if (found) {
            // The space goes in front of every name but the first, so the list has none at its
            // ends.
            alive += alive.empty() ? name : std::string(" ") + name;
        }
    }
    return alive;
}

using Seen = std::vector<std::pair<std::string, std::string>>;

// Notes, as it goes, which services it could still reach.
class Witness final : public Ref {
  public:
    // Keeps a reference to the caller's list, which must therefore outlive the runtime that
    // destroys this object.
    Witness(Seen& seen, std::string who) : seen_(seen), who_(std::move(who)) {}
    // The note is taken at the moment the last reference goes, so its place in the list shows when
    // the object was released and its text what was still reachable then.
    ~Witness() override { seen_.emplace_back(who_, servicesAlive()); }

  private:
    Seen& seen_;
    std::string who_;
};

class WitnessNode final : public Node {
  public:
    // Handed to the autorelease pool at birth, so a bare new can be passed to addChild without a
    // matching release.
    explicit WitnessNode(Seen& seen) : seen_(seen) { autorelease(); }
    // Notes the services before the base class does its part of leaving the scene.
    void onExit() override {
        seen_.emplace_back("the running scene's node exits", servicesAlive());
        Node::onExit();
    }

  private:
    Seen& seen_;
};

// Plays nothing; notes what it could reach as it goes.
class WitnessAudio final : public SilentAudio {
  public:
    explicit WitnessAudio(Seen& seen) : seen_(seen) {}
    // The body runs before the base class is destroyed, so this is the state at the start of the
    // backend's end.
    ~WitnessAudio() override { seen_.emplace_back("the audio backend", servicesAlive()); }

  private:
    Seen& seen_;
};

// Leaves an object in the pool as it goes, after the director's last drain.
class WitnessApplication final : public Application {
  public:
    explicit WitnessApplication(Seen& seen) : seen_(seen) {}
    // The object made here needs a pool that is still current, so the order that ends the
    // application before the pool is part of what this tests. Its own later entry in the list
    // proves that the pool still released it.
    ~WitnessApplication() override {
        seen_.emplace_back("the application", servicesAlive());
        (new Witness(seen_, "an object the application left in the pool"))->autorelease();
    }
    bool applicationDidFinishLaunching() override { return true; }

  private:
    Seen& seen_;
};

class WitnessFrame final : public SpriteFrame {
  public:
    // The smallest frame that the cache will hold: one pixel of the given texture, neither rotated
    // nor offset.
    WitnessFrame(Seen& seen, Texture* texture)
        : SpriteFrame("witness.png", texture, Rect{0, 0, 1, 1}, false, Vec2{}, Size{1, 1}),
          seen_(seen) {}
    ~WitnessFrame() override { seen_.emplace_back("a cached frame", servicesAlive()); }

  private:
    Seen& seen_;
};

} // namespace

TEST(Runtime, ServicesEndInTheReverseOrderOfTheirMakingAndEachReleasesWhileWhatItNeedsLives) {
    EXPECT_EQ(servicesAlive(), "") << "a service exists before any runtime";
    // Declared outside the runtime's scope because the witnesses write to it while the runtime is
    // being destroyed.
    Seen seen;
    {
        Runtime runtime;
        runtime.adoptApplication(std::make_unique<WitnessApplication>(seen));
        EXPECT_EQ(servicesAlive(), "files store audio textures frames scheduler queue captures "
                                   "pool application director");
        // Replaces the backend of the current engine, so the runtime ends the witness as it would
        // its own.
        AudioEngine::setInstance(std::make_unique<WitnessAudio>(seen));

        // One pixel of four bytes, all 255.
        auto* texture = new Texture("witness.png", 1, 1, std::vector<std::uint8_t>(4, 255));
        auto* frame = new WitnessFrame(seen, texture);
        SpriteFrameCache::instance().addSpriteFrame(frame, "witness.png");
        // Gives up the creator's reference, which leaves the cache holding the frame. The frame
        // then goes when the cache lets go of it, and not earlier. The texture's reference is
        // given up in the same way.
        frame->release();
        texture->release();

        Scene* scene = Scene::create();
        scene->addChild(new WitnessNode(seen));
        Director::instance().runWithScene(scene);
        NullRenderer renderer;
        // The frame runs before the next two witnesses are made. A frame runs the queue, so
        // stepping later would use up what has to be left over for the runtime's end.
        Director::instance().stepFrame(renderer);

        // Left in the pool, and in the queue unrun, when the runtime ends.
        (new Witness(seen, "an object left in the pool"))->autorelease();
        // The new object starts with one reference and the RefPtr adds its own; the release takes
        // the first away, so the RefPtr is the only owner.
        RefPtr<Witness> queued(new Witness(seen, "a function left in the queue"));
        queued->release();
        // The function captures a copy of the RefPtr, and that copy keeps the witness alive while
        // it waits in the queue.
        MainThreadQueue::instance().post([queued] { (void)queued; });
        // From here on the queued function holds the last reference, so the witness goes exactly
        // when the queue drops that function.
        queued.reset();
    }
    EXPECT_EQ(servicesAlive(), "") << "a service outlived its runtime";
    // Read downwards, the entries give the order of release, and each list of services shrinks
    // from its end. The cached frame still finds "frames", so the frame cache stays current while
    // it lets go of its contents, unlike the queue.
    const Seen expected = {
        {"the running scene's node exits", "files store audio textures frames scheduler queue "
                                           "captures pool application director"},
        // The director drains the pool as it ends its scenes.
        {"an object left in the pool", "files store audio textures frames scheduler queue "
                                       "captures pool application director"},
        // Itself still, until the engine's part of it goes.
        {"the application",
         "files store audio textures frames scheduler queue captures pool application"},
        {"an object the application left in the pool",
         "files store audio textures frames scheduler queue captures pool"},
        // The queue stops being current before it drops what did not run.
        {"a function left in the queue", "files store audio textures frames scheduler"},
        {"a cached frame", "files store audio textures frames"},
        {"the audio backend", "files store audio"},
    };
    // Compares the order and the texts together, so a step that moves, goes missing or happens
    // twice fails here.
    EXPECT_EQ(seen, expected);
}

TEST(Runtime, AServiceAskedForWithNoRuntimeFailsNamingIt) {
    // Runs each death check in a freshly started copy of the program instead of a plain fork,
    // which matters in a program whose tests also start threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The statement runs in a child process that is expected to die with this message; the parent
    // goes on with still no runtime.
    EXPECT_DEATH((void)FileUtils::instance(), "FileUtils used with no engine runtime");
    EXPECT_DEATH((void)UserDefault::instance(), "UserDefault used with no engine runtime");
    EXPECT_DEATH((void)AudioEngine::instance(), "AudioEngine used with no engine runtime");
    // Setting a backend needs a runtime as much as reading one does, and must fail with the same
    // message, even for null.
    EXPECT_DEATH(AudioEngine::setInstance(nullptr), "AudioEngine used with no engine runtime");
    EXPECT_DEATH((void)TextureCache::instance(), "TextureCache used with no engine runtime");
    EXPECT_DEATH((void)SpriteFrameCache::instance(),
                 "SpriteFrameCache used with no engine runtime");
    EXPECT_DEATH((void)Scheduler::instance(), "Scheduler used with no engine runtime");
    EXPECT_DEATH((void)MainThreadQueue::instance(), "MainThreadQueue used with no engine runtime");
    EXPECT_DEATH((void)ScreenCapture::instance(), "ScreenCapture used with no engine runtime");
    EXPECT_DEATH((void)AutoreleasePool::instance(), "AutoreleasePool used with no engine runtime");
    EXPECT_DEATH((void)Director::instance(), "Director used with no engine runtime");
    // The application is the game's, and a test of the engine may have none.
    EXPECT_EQ(Application::instance(), nullptr);
    { const Runtime ended; }
    // A runtime has been made and ended just before this, so the check now covers a pointer that
    // was once set and has to have been cleared.
    EXPECT_DEATH((void)Director::instance(), "Director used with no engine runtime")
        << "the director outlived its runtime";
}

TEST(Runtime, TheNextRuntimeStartsFromFreshServices) {
    // The process id in the name keeps programs running at the same time apart.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("runtime-test-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string store = folder.string() + "/";
    // Lives outside both runtimes because the queued function writes through a reference to it.
    bool queuedRan = false;
    {
        const Runtime first;
        // From here to the end of the scope each service is moved away from the state that the
        // second runtime is expected to show, so anything carried over can be seen.
        FileUtils::instance().setSearchPaths({"images"});
        UserDefault::instance().useFolder(store);
        // Set but not flushed. The second runtime opens the same folder, so reading 57 there would
        // mean that the value had been written or kept in memory.
        UserDefault::instance().setIntegerForKey("best", 57);
        AudioEngine::instance().setEffectsVolume(0.25f);
        ScreenCapture::instance().setWaitForEncoder(false);
        Director& director = Director::instance();
        director.setView(View::create("Game", {640, 960}));
        Node* node = Node::create();
        Scene* scene = Scene::create();
        scene->addChild(node);
        director.runWithScene(scene);
        // One per-frame update and one named timer, which the two counts below have to show.
        node->scheduleUpdate();
        node->schedule([](float) {}, 1.0f, "timer");
        NullRenderer renderer;
        // Makes the frame count non-zero before the first runtime ends, so the zero read from the
        // second one means something.
        director.stepFrame(renderer);
        director.pause();
        director.setDisplayStats(true);
        // Posted after the only frame of this runtime, so it is still waiting when the runtime
        // ends.
        MainThreadQueue::instance().post([&queuedRan] { queuedRan = true; });
        auto* texture = new Texture("t.png", 1, 1, std::vector<std::uint8_t>(4, 255));
        auto* frame =
            new SpriteFrame("f.png", texture, Rect{0, 0, 1, 1}, false, Vec2{}, Size{1, 1});
        SpriteFrameCache::instance().addSpriteFrame(frame, "f.png");
        frame->release();
        texture->release();
        // Fatal checks on the set-up: without them the zeros expected later could pass because
        // nothing had been scheduled at all.
        ASSERT_EQ(Scheduler::instance().updateCount(), 1u);
        ASSERT_EQ(Scheduler::instance().timerCount(), 1u);
    }
    // Made after the scope above has closed, so the two runtimes follow one another and are not
    // nested.
    const Runtime second;
    EXPECT_TRUE(FileUtils::instance().searchPaths().empty());
    UserDefault::instance().useFolder(store);
    // The default of -1 can't be mistaken for the stored 57, nor for a zero.
    EXPECT_EQ(UserDefault::instance().getIntegerForKey("best", -1), -1)
        << "an unflushed value reached the next runtime";
    EXPECT_FLOAT_EQ(AudioEngine::instance().effectsVolume(), 1.0f);
    EXPECT_TRUE(ScreenCapture::instance().waitsForEncoder());
    Director& director = Director::instance();
    EXPECT_FALSE(director.hasView());
    EXPECT_EQ(director.runningScene(), nullptr);
    EXPECT_FALSE(director.isPaused());
    EXPECT_FALSE(director.isDisplayStats());
    EXPECT_EQ(director.frameCount(), 0u);
    EXPECT_EQ(Scheduler::instance().updateCount(), 0u);
    EXPECT_EQ(Scheduler::instance().timerCount(), 0u);
    EXPECT_EQ(SpriteFrameCache::instance().frameCount(), 0u);
    EXPECT_EQ(MainThreadQueue::instance().pendingCount(), 0u);
    NullRenderer renderer;
    // A frame runs whatever the queue holds, so the check that follows would catch a function left
    // over from before.
    director.stepFrame(renderer);
    EXPECT_FALSE(queuedRan) << "a function left in the first runtime's queue ran in the second";
    // The count covers objects of both runtimes, and this test makes none in the second, so
    // anything above zero was left by the first.
    EXPECT_EQ(Ref::liveCount(), 0u) << "the first runtime left objects alive";
    std::filesystem::remove_all(folder);
}

TEST(Runtime, WorkAHostHandsOverWithNoRuntimeRunsInTheFirstFrameOfTheNext) {
    // The functions below write here from another thread as well. Joining that thread before going
    // on orders the accesses, so no lock is needed.
    std::vector<std::string> ran;
    // Before start-up, from the host's thread and from this one.
    std::thread([&ran] {
        MainThreadQueue::runOrPost([&ran] {
            // The frame number is read when the function runs, not when it is handed over. "frame
            // 1" therefore shows that it ran inside the first frame, with a director already
            // there.
            ran.push_back("host thread, frame " +
                          std::to_string(Director::instance().frameCount()));
        });
    }).join();
    // This thread hasn't been named the engine thread yet, so the work waits here too, behind the
    // piece from the host's thread.
    MainThreadQueue::runOrPost([&ran] {
        ran.push_back("no engine thread yet, frame " +
                      std::to_string(Director::instance().frameCount()));
    });
    EXPECT_TRUE(ran.empty()) << "ran with no runtime";
    NullRenderer renderer;
    {
        const Runtime runtime;
        // From now on runOrPost can tell that a call comes from the engine's own thread and run it
        // directly.
        MainThreadQueue::instance().setEngineThread(std::this_thread::get_id());
        // Both pieces were handed over before this runtime existed, and are already in its queue
        // before any frame.
        EXPECT_EQ(MainThreadQueue::instance().pendingCount(), 2u);
        Director::instance().stepFrame(renderer);
        EXPECT_EQ(ran, (std::vector<std::string>{"host thread, frame 1",
                                                 "no engine thread yet, frame 1"}));
        // On the engine thread, while the runtime lives: at once.
        MainThreadQueue::runOrPost([&ran] { ran.emplace_back("at once"); });
        // No frame was stepped in between, so the entry can only come from a direct run.
        EXPECT_EQ(ran.back(), "at once");
    }
    // After exit: kept for the game that starts next.
    ran.clear();
    std::thread([&ran] {
        // Handed over after one runtime has ended and before the next is made; it must neither run
        // now nor be lost.
        MainThreadQueue::runOrPost([&ran] { ran.emplace_back("late"); });
    }).join();
    const Runtime next;
    Director::instance().stepFrame(renderer);
    // The whole list is compared, so work from the earlier runtime running a second time would
    // fail here.
    EXPECT_EQ(ran, std::vector<std::string>{"late"});
}

TEST(Runtime, ARuntimeMadeInsideAnotherTakesItsPlaceUntilItEnds) {
    const Runtime outer;
    // A value that differs from the empty default, so the inner runtime's own state can be told
    // from the outer's.
    FileUtils::instance().setSearchPaths({"outer/"});
    Director* outerDirector = &Director::instance();
    {
        const Runtime inner;
        // Both directors exist at this moment, so different addresses prove that the inner runtime
        // has its own.
        EXPECT_NE(&Director::instance(), outerDirector);
        EXPECT_TRUE(FileUtils::instance().searchPaths().empty());
    }
    // Ending the inner runtime must bring back the outer one's services, not leave none current,
    // and with the settings they had before.
    EXPECT_EQ(&Director::instance(), outerDirector);
    EXPECT_EQ(FileUtils::instance().searchPaths(), std::vector<std::string>{"outer/"});
}
