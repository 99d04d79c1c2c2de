/*
 * Throws random taps, background spells and host calls at a running game and checks that pausing
 * follows the rules. run() may start a thread that races host calls, then runFrames() loops: each
 * tick idles in the background, enters it, or steps a frame and passes it to checkFrame(). The
 * expected pause state is built from trace lines and from going to the background and back, so the
 * game must keep its trace. The first broken rule ends the run with the latest actions listed. The
 * driver's choices come from one seeded generator, so the order of draws is part of what a seed
 * means.
 */
#include "tests/stress/StormDriver.h"

#include "Classes/platform/HostCalls.h"
#include "Classes/play/GameScene.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"

#include <chrono>
#include <thread>
#include <utility>

using engine::Director;

namespace stresstest {

namespace {

// A weight counts against the total of its own screen: the title's add up to 14, so "7/14" gets 8
// of 14 aimed taps there.
struct Target {
    const char* path;
    int weight;
};

// The buttons of each screen, by tap-node path; a path that leads nowhere at the moment (the
// overlay is not up, the help is closed) becomes a tap anywhere.
const std::vector<Target>& targetsOf(const std::string& screen) {
    static const std::vector<Target> title = {{"7/14", 8},  {"7/15", 1},  {"8/17", 1},
                                              {"11/18", 1}, {"11/20", 1}, {"25", 2}};
    static const std::vector<Target> play = {
        {"14/#0", 3}, {"303/7/4", 4}, {"303/7/5", 1}, {"303/8/6", 1}};
    static const std::vector<Target> result = {{"1/18/#0", 1}, {"1/18/#1", 4}, {"1/18/#2", 1}};
    // Any other screen, a fade included, gets this empty list, and tapSomething() then taps at a
    // random place.
    static const std::vector<Target> none;
    if (screen == "TitleLayer") {
        return title;
    }
    if (screen == "GameScene") {
        return play;
    }
    if (screen == "ClearLayer") {
        return result;
    }
    return none;
}

// Compares raw trace text, so it depends on the field order and spacing of the trace. The closing
// bracket keeps an argument such as 40 from matching.
bool isPauseCall(const std::string& line) {
    return line.find(R"("ev":"host","name":"onSceneEnter","args":[4])") != std::string::npos;
}

// The overlay's back-to-game and back-to-title buttons announce the scene they go to.
bool isSceneCall(const std::string& line) {
    return line.find(R"("ev":"host","name":"onSceneEnter","args":[0])") != std::string::npos ||
           line.find(R"("ev":"host","name":"onSceneEnter","args":[1])") != std::string::npos;
}

// An inclusive upper bound, as the integer draws that use it include both ends.
int lastHostCall() {
    return static_cast<int>(hostcalls::entryPoints().size()) - 1;
}

// One of the host calls, by its place in the table; the storage permission's answer is
// `granted`, every other boolean is `flag`.
void callHostNumber(int which, bool flag, bool granted) {
    const hostcalls::EntryPoint& entry = hostcalls::entryPoints()[static_cast<std::size_t>(which)];
    // Compared by address, which relies on both lookups returning references into the same table.
    const bool permission =
        &entry == &hostcalls::entryPoint(hostcalls::Entry::RequestPermissionsResultExternalStorage);
    (void)entry.call(permission ? granted : flag);
}

} // namespace

// The model starts from the launched game; from then on it follows the rules alone.
StormDriver::StormDriver(HeadlessGame& game, std::uint64_t seed)
    : game_(game), random_(seed), expectPaused_(Director::instance().isPaused()) {}

// Uses up one draw whatever the outcome, so adding, removing or reordering calls changes the storm
// a seed gives.
bool StormDriver::chance(double probability) {
    return std::uniform_real_distribution<double>(0, 1)(random_) < probability;
}

int StormDriver::between(int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random_);
}

// The braces fix the order of evaluation: x is drawn before y, as a repeatable seed needs.
engine::Vec2 StormDriver::anywhere() {
    const engine::Size window = HeadlessGame::window();
    return {std::uniform_real_distribution<float>(0, window.width)(random_),
            std::uniform_real_distribution<float>(0, window.height)(random_)};
}

// Keeps the last 24 actions. Callers note an action before doing it, so one that breaks a rule is
// already in the list.
void StormDriver::note(std::string action) {
    recent_.push_back("frame " + std::to_string(game_.framesStepped()) + ": " + std::move(action));
    if (recent_.size() > 24) {
        recent_.pop_front();
    }
}

testing::AssertionResult StormDriver::broken(const std::string& what) const {
    testing::AssertionResult failure = testing::AssertionFailure();
    failure << "at frame " << game_.framesStepped() << ": " << what << "\nlast actions:";
    for (const std::string& action : recent_) {
        failure << "\n  " << action;
    }
    return failure;
}

testing::AssertionResult StormDriver::run(std::uint64_t frames) {
    std::thread racer;
    if (racing_) {
        stopRacing_ = false;
        // The racer's seed is drawn here, on the calling thread, so random_ is never shared. With
        // racing off this draw is not made, and the same seed gives a different storm.
        racer = std::thread([this, seed = random_()] { raceHostCalls(seed); });
    }
    testing::AssertionResult result = runFrames(frames);
    // Joining before the counter is read makes the number of raced calls final.
    if (racer.joinable()) {
        stopRacing_ = true;
        racer.join();
        counts_.racedHostCalls = racedCalls_.load();
    }
    return result;
}

// Raced calls are neither noted nor repeatable in their timing. The stop flag is looked at once
// per call, so the join waits for at most one sleep of up to 2 ms and one call.
void StormDriver::raceHostCalls(std::uint64_t seed) {
    std::mt19937_64 random(seed);
    while (!stopRacing_) {
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution<int>(50, 2000)(random)));
        const bool flag = std::uniform_int_distribution<int>(0, 1)(random) == 1;
        // Refusals only: a grant on the title takes a screen capture.
        callHostNumber(std::uniform_int_distribution<int>(0, lastHostCall())(random), flag, false);
        ++racedCalls_;
    }
}

// The target is the game's total frame count, not a number of further frames: a second run with
// the same figure steps nothing.
testing::AssertionResult StormDriver::runFrames(std::uint64_t frames) {
    // Enough ticks for the background spells too, never an endless loop.
    const std::uint64_t tickLimit = frames * 4 + 1000;
    // Drops the lines of the launch, which would otherwise be read as the first frame's; the
    // constructor already took the pause state they led to.
    game_.takeNewTrace();
    for (std::uint64_t tick = 0; game_.framesStepped() < frames; ++tick) {
        // Background ticks step no frame, so ticks are limited separately: 1,000 frames allow
        // 5,000 ticks.
        if (tick >= tickLimit) {
            return broken("the storm stopped making progress");
        }
        if (inBackground_) {
            ++counts_.idleTicks;
            if (chance(0.2)) {
                tapSomething(); // queued while stopped: dispatched after the return
            }
            if (chance(0.15)) {
                callHost();
            }
            const std::uint64_t before = game_.framesStepped();
            // The counter is compared as well, to catch a frame that ran although step() reported
            // none.
            if (game_.step() || game_.framesStepped() != before) {
                return broken("a frame stepped while the frame loop was stopped");
            }
            if (--backgroundTicksLeft_ <= 0) {
                if (auto result = goForeground(); !result) {
                    return result;
                }
            }
            continue;
        }
        // Read before anything happens in this tick, because a button that closes the overlay may
        // have removed it by the time checkFrame() looks.
        overlayBefore_ = HeadlessGame::pauseOverlays() == 1;
        // About one foreground tick in 500. The tick ends there, so the next one is the first
        // spent in the background.
        if (chance(0.002)) {
            if (auto result = goBackground(); !result) {
                return result;
            }
            continue;
        }
        if (chance(0.035)) {
            // All fingers go down before the same step, so their touches reach the game in one
            // frame.
            const int fingers = chance(0.6) ? 1 : between(2, 4);
            counts_.multiFingerFrames += fingers > 1 ? 1 : 0;
            for (int i = 0; i < fingers; ++i) {
                tapSomething();
            }
        }
        // Made before the step, so its trace lines are judged together with this frame's.
        if (chance(0.003)) {
            callHost();
        }
        if (!game_.step()) {
            return broken("no frame stepped in the foreground");
        }
        if (auto result = checkFrame(); !result) {
            return result;
        }
    }
    return testing::AssertionSuccess();
}

testing::AssertionResult StormDriver::checkFrame() {
    const int overlays = HeadlessGame::pauseOverlays();
    if (overlays > 1) {
        return broken("expected at most one pause overlay, got " + std::to_string(overlays));
    }
    // The game's own pause and continue, in the order they happened in this frame.
    for (const std::string& line : game_.takeNewTrace()) {
        // The last matching line wins: a continue followed by a pause in one frame leaves the
        // expectation paused. Scene calls count only if the overlay was up, as other changes of
        // scene announce themselves the same way and must not lift a pause.
        if (isPauseCall(line)) {
            expectPaused_ = true;
        } else if (overlayBefore_ && isSceneCall(line)) {
            expectPaused_ = false;
        }
    }
    const bool paused = Director::instance().isPaused();
    if (paused != expectPaused_) {
        return broken(std::string("expected the director ") +
                      (expectPaused_ ? "paused" : "running") + ", got it " +
                      (paused ? "paused" : "running") + " (screen " +
                      Director::sceneTraceName(Director::instance().runningScene()) + ")");
    }
    // Only changes are counted, so an overlay that stays up for many frames counts as one shown.
    if (overlays == 1 && !overlayBefore_) {
        ++counts_.overlaysShown;
    } else if (overlays == 0 && overlayBefore_) {
        ++counts_.overlaysClosed;
    }
    // The remembered pointer is only compared, so a scene counts once however many frames its game
    // lasts.
    if (const GameScene* scene = HeadlessGame::runningGameScene();
        scene && scene->getIsGameStart() && startedScene_ != scene) {
        startedScene_ = scene;
        ++counts_.gamesStarted;
    }
    return testing::AssertionSuccess();
}

testing::AssertionResult StormDriver::goBackground() {
    // Read before the call, as the overlay rule depends on what the background interrupted.
    const bool underWay = HeadlessGame::gameUnderWay();
    note(underWay ? "background (game under way)" : "background");
    ++counts_.backgrounds;
    counts_.backgroundsDuringGame += underWay ? 1 : 0;
    game_.background();
    inBackground_ = true;
    backgroundTicksLeft_ = between(1, 30);
    game_.takeNewTrace(); // the pause the background makes is checked here, not as the game's
    Director& director = Director::instance();
    if (!director.isPaused() || director.isAnimating()) {
        return broken("expected the background to pause the director and stop the frame loop");
    }
    const int overlays = HeadlessGame::pauseOverlays();
    if (overlays > 1) {
        return broken("expected at most one pause overlay after background, got " +
                      std::to_string(overlays));
    }
    // Other screens owe no overlay; for them a paused director and a stopped loop are enough.
    if (underWay && overlays != 1) {
        return broken("expected a game under way to be behind the pause overlay");
    }
    // overlayBefore_ was set earlier in this tick, so an overlay the player had already opened is
    // not counted again.
    counts_.overlaysShown += overlays == 1 && !overlayBefore_ ? 1 : 0;
    overlayBefore_ = overlays == 1;
    expectPaused_ = true;
    return testing::AssertionSuccess();
}

testing::AssertionResult StormDriver::goForeground() {
    const bool underWay = HeadlessGame::gameUnderWay();
    note(underWay ? "foreground (game under way)" : "foreground");
    game_.foreground();
    inBackground_ = false;
    game_.takeNewTrace();
    Director& director = Director::instance();
    if (!director.isAnimating()) {
        return broken("expected the foreground to start the frame loop");
    }
    // A game under way must stay paused behind its overlay until the player continues, while any
    // other screen resumes at once. A fade counts as the latter, since gameUnderWay() is false
    // during it.
    if (director.isPaused() != underWay) {
        return broken(std::string("expected the director ") + (underWay ? "paused" : "running") +
                      " after foreground (screen " +
                      Director::sceneTraceName(director.runningScene()) + ")");
    }
    expectPaused_ = underWay;
    return testing::AssertionSuccess();
}

void StormDriver::tapSomething() {
    engine::Scene* running = Director::instance().runningScene();
    const std::string screen = Director::sceneTraceName(running);
    // Most taps last one frame; about 15% are held for 2 to 20, and only those can slide.
    const int hold = chance(0.85) ? 1 : between(2, 20);
    // Some held fingers slide, on and off the buttons they went down on.
    const engine::Vec2 drift =
        hold > 1 && chance(0.5)
            ? engine::Vec2{static_cast<float>(between(-6, 6)), static_cast<float>(between(-6, 6))}
            : engine::Vec2{};
    ++counts_.taps;
    counts_.tapsDuringFades += screen == "FadeTransition" ? 1 : 0;
    const std::vector<Target>& targets = targetsOf(screen);
    if (!targets.empty() && chance(0.6)) {
        int total = 0;
        for (const Target& target : targets) {
            total += target.weight;
        }
        // A weighted pick: weights are subtracted until the number drops below zero. In the play
        // scene (3, 4, 1, 1) a pick of 5 goes to 2, then -2, and selects the second target.
        int pick = between(0, total - 1);
        for (const Target& target : targets) {
            pick -= target.weight;
            if (pick < 0) {
                if (engine::Node* node = HeadlessGame::find(target.path)) {
                    note(std::string("tap ") + screen + " " + target.path);
                    game_.tap(HeadlessGame::centreOf(*node), hold, drift);
                    return;
                }
                // The chosen button is not there now. No other is tried, so the tap lands
                // anywhere.
                break;
            }
        }
    }
    const engine::Vec2 at = anywhere();
    note("tap " + screen + " at " + std::to_string(at.x) + "," + std::to_string(at.y));
    game_.tap(at, hold, drift);
}

void StormDriver::callHost() {
    const int which = between(0, lastHostCall());
    // The flag is true half the time and the grant in a fifth of those, so about one call in ten
    // carries a grant.
    const bool flag = chance(0.5);
    // A granted permission on the title takes a screen capture; keep those rare.
    const bool granted = flag && chance(0.2);
    // Everything is drawn beforehand and captured by value, so the call touches neither random_
    // nor other driver state on whichever thread it runs.
    auto call = [which, flag, granted] { callHostNumber(which, flag, granted); };
    ++counts_.hostCalls;
    if (chance(0.5)) {
        // As a phone's UI thread would, waited for so the trace stays in step.
        ++counts_.hostCallsFromThreads;
        note("host call " + std::to_string(which) + " from a thread");
        std::thread(call).join();
    } else {
        note("host call " + std::to_string(which));
        call();
    }
}

} // namespace stresstest
