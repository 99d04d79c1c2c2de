/*
 * Plays game after game by reading the node tree and sending touches, and records how each climb
 * went. Once per stepped frame beforeStep sends the touch-ups left from the frame before, works
 * out which screen is showing and hands the scene to that screen's handler. On the play screen a
 * climb goes from Waiting to Climbing to Over and back to Waiting, with the pause menu's enabled
 * state marking its start and end. While climbing, rows are compared with their last known state
 * and the policy picks the taps. finishGame stores and prints the result.
 */
#include "desktop/Autopilot.h"

#include "engine/base/Json.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"

#include <charconv>
#include <string>

namespace desktop {

namespace {

// Tags and paths as the dump shows them.
constexpr const char* titleStartPath = "7/14";
constexpr const char* retryPath = "1/18/#1";
// Tags are looked up among one parent's children, so values repeat: 1 is the ground in the stage,
// the fire in the player and the body in an enemy object.
constexpr int stageTag = 2;
constexpr int groundTag = 1;
constexpr int enemyLayerTag = 10;
constexpr int playerTag = 12;
constexpr int fireTag = 1;
constexpr int bodyTag = 1;
constexpr int scoreLabelTag = 12;
constexpr int pauseMenuTag = 14;
constexpr int pauseOverlayTag = 303;
constexpr int firstRowTag = 1;
constexpr int lastRowTag = 15;

// A screen is given time to settle (buttons appear, fades end) before it is tapped, and a
// tap that did nothing is tried again.
constexpr std::int64_t settleFrames = 30;
constexpr std::int64_t retapFrames = 90;
// The falling frames of an enemy hit start within a few frames of the game's end.
constexpr std::int64_t causeFrames = 30;

bool startsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// Reads the number at the front and ignores what follows, so "128m" gives 128. Text that starts
// with no number, or with one too large for the type, gives 0.
long long leadingNumber(const std::string& text) {
    long long value = 0;
    (void)std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

} // namespace

Autopilot::Autopilot(Setup setup) : setup_(std::move(setup)) {}

std::string Autopilot::cannotPlayOn(int deviceWidth, int deviceHeight) {
    // The game lays its screens out for portrait only; any other frame shows a title without
    // a start button, and no game would ever start.
    if (deviceWidth < deviceHeight) {
        return {};
    }
    // A square frame ends up here too, as 1080 is not less than 1080.
    return "--autoplay needs a portrait --device, taller than wide; " +
           std::to_string(deviceWidth) + "x" + std::to_string(deviceHeight) +
           " is not, and its title screen has no start button to tap";
}

// Sends the touch-down now and leaves the touch-up for the next beforeStep, so the finger is held
// across a step. Each tap takes a new finger number, which pairs an up with its own down.
void Autopilot::tap(engine::Vec2 where) {
    const int finger = nextFinger_++;
    setup_.touch(engine::TouchPhase::Began, finger, where);
    pendingUps_.push_back({finger, where});
}

// A path that leads to no node sends nothing. The callers have already noted the tap frame, so
// they wait retapFrames before trying again.
void Autopilot::tapNode(engine::Node& scene, const char* path) {
    // The centre of the node's world box, as tap-node does.
    if (const auto view = SceneView::captureAt(scene, path, 0)) {
        tap({view->world.midX(), view->world.midY()});
    }
}

// The ups go out before the checks for a missing scene or a finished run, so a finger pressed last
// frame is still lifted.
void Autopilot::beforeStep(engine::Node* runningScene) {
    // The touch-up of last frame's tap goes out in this frame.
    for (const PendingUp& up : pendingUps_) {
        setup_.touch(engine::TouchPhase::Ended, up.finger, up.where);
    }
    pendingUps_.clear();
    ++frame_;
    if (!runningScene || finished_) {
        return;
    }
    const NodeView root = SceneView::capture(*runningScene, 1);
    // A plain scene is named after the one game node it holds, as the trace names it.
    const std::string& name = root.className == "Scene" && !root.children.empty()
                                  ? root.children.front().className
                                  : root.className;
    const Screen screen = name == "TitleLayer"   ? Screen::Title
                          : name == "GameScene"  ? Screen::Play
                          : name == "ClearLayer" ? Screen::Result
                                                 : Screen::Other;
    if (screen != screen_) {
        screen_ = screen;
        screenSince_ = frame_;
        // Far enough back to pass the retap test at once, so only the settling time holds up the
        // first tap on a new screen.
        lastScreenTap_ = -1000;
    }
    switch (screen) {
    case Screen::Title:
        onTitle(*runningScene);
        break;
    case Screen::Play:
        onPlay(*runningScene);
        break;
    case Screen::Result:
        onResult(*runningScene);
        break;
    case Screen::Other:
        break;
    }
}

void Autopilot::onTitle(engine::Node& scene) {
    // The count goes up at the play screen's first tap, not here, so a start tap that did nothing
    // uses up no game.
    if (gamesStarted_ >= setup_.games) {
        return;
    }
    if (frame_ - screenSince_ >= settleFrames && frame_ - lastScreenTap_ >= retapFrames) {
        lastScreenTap_ = frame_;
        tapNode(scene, titleStartPath);
    }
}

void Autopilot::onResult(engine::Node& scene) {
    if (climb_ == Climb::Over) {
        // The result screen came before the falling frames could tell: a fall.
        finishGame(diedOnEnemy_ ? "enemy" : "fall");
    }
    // Comes after the pending climb is finished above, so that climb counts towards the total.
    if (static_cast<int>(results_.size()) >= setup_.games) {
        finished_ = true;
        return;
    }
    if (frame_ - screenSince_ >= 2 * settleFrames && frame_ - lastScreenTap_ >= retapFrames) {
        lastScreenTap_ = frame_;
        tapNode(scene, retryPath);
    }
}

void Autopilot::onPlay(engine::Node& scene) {
    const NodeView view = SceneView::capture(scene, 1);
    const NodeView* pause = view.child(pauseMenuTag);
    // A missing pause menu, or one without an enabled value, counts as disabled. This flag alone
    // moves a climb on from Waiting and Climbing.
    const bool controls = pause && pause->enabled.value_or(false);
    // Must stay ahead of the switch: if a pause also disables the menu, the switch would take it
    // for the end of the climb. Paused frames still count in frame_.
    if (view.child(pauseOverlayTag)) {
        // Paused by the player or the platform: that is for a person to resume.
        return;
    }
    const engine::Size window = engine::Director::instance().windowSize();
    switch (climb_) {
    case Climb::Waiting:
        if (controls) {
            climb_ = Climb::Climbing;
            climbStart_ = frame_;
            lastTap_ = -1000;
            havePrevious_ = false;
            rowsKnown_ = false;
            current_ = GameResult{};
            current_.game = static_cast<int>(results_.size()) + 1;
            if (setup_.policy) {
                // Gives each game its own repeatable seed: run seed 7 and game 2 make 7 * 1000003
                // + 2 = 7000023.
                setup_.policy->startGame(setup_.seed * 1000003u +
                                         static_cast<std::uint64_t>(current_.game));
            }
            // Leaves the switch instead of returning, so the policy already decides on this frame,
            // which is frame 0 of the climb.
            break;
        }
        // The first touch on the play scene starts the climb; it does not jump yet.
        if (gamesStarted_ < setup_.games && frame_ - screenSince_ >= settleFrames &&
            frame_ - lastScreenTap_ >= retapFrames) {
            // Counts a game once per visit to the screen. With the screen seen at frame 100, a tap
            // at 130 counts because the mark is still -1000; a retry at 220 does not, as 130 is
            // past 100.
            if (lastScreenTap_ < screenSince_) {
                ++gamesStarted_;
            }
            lastScreenTap_ = frame_;
            tap({window.width / 2, window.height / 2});
        }
        return;
    case Climb::Climbing:
        if (!controls) {
            climb_ = Climb::Over;
            overFrame_ = frame_;
            diedOnEnemy_ = false;
            // Without a label the height stays at what climb() last stored.
            if (const NodeView* label = view.child(scoreLabelTag)) {
                current_.height = leadingNumber(label->text);
            }
            current_.frames = frame_ - climbStart_;
            current_.endFrame = frame_;
        }
        break;
    case Climb::Over:
        break;
    }
    // Four levels below the stage are needed to reach the enemy layer, its rows, their objects and
    // each object's body.
    const auto stage = SceneView::captureAt(scene, std::to_string(stageTag), 4);
    if (!stage) {
        return;
    }
    if (climb_ == Climb::Over) {
        const NodeView* player = stage->child(playerTag);
        if (player && startsWith(player->frame, "main_player_die_")) {
            diedOnEnemy_ = true;
        }
        // A falling frame settles the cause at once. A plain fall shows no such sign, so it is
        // assumed after causeFrames without one.
        if (diedOnEnemy_ || frame_ - overFrame_ >= causeFrames) {
            finishGame(diedOnEnemy_ ? "enemy" : "fall");
        }
        return;
    }
    climb(view, *stage);
}

void Autopilot::climb(const NodeView& scene, const NodeView& stage) {
    const NodeView* player = stage.child(playerTag);
    const NodeView* enemyLayer = stage.child(enemyLayerTag);
    if (!player || !enemyLayer) {
        return;
    }
    long long score = 0;
    if (const NodeView* label = scene.child(scoreLabelTag)) {
        score = leadingNumber(label->text);
    }
    watchRows(*enemyLayer, score);
    // A climb cut short by the run's end keeps the height it had reached.
    current_.height = score;

    const engine::Size window = engine::Director::instance().windowSize();
    PlayView view;
    view.windowWidth = window.width;
    view.windowHeight = window.height;
    // The stage is a layer at the scene's origin: its box starts at its position.
    view.screenBottom = -stage.box.origin.y;
    if (const NodeView* ground = stage.child(groundTag)) {
        view.groundTop = ground->box.maxY();
    }
    view.player = player->box;
    // On the first frame both boxes are the same, so the player seems at rest. The old box must be
    // read before the next line replaces it.
    view.previousPlayer = havePrevious_ ? previousPlayer_ : player->box;
    previousPlayer_ = player->box;
    havePrevious_ = true;
    const NodeView* fire = player->child(fireTag);
    view.super = fire && fire->visible && fire->opacity == 255;
    for (const NodeView& row : enemyLayer->children) {
        for (const NodeView& object : row.children) {
            const NodeView* body = object.child(bodyTag);
            if (object.className != "EnemyObject" || !body) {
                continue;
            }
            // The object's box is in its row's space; the row's box starts at its position.
            engine::Rect box = object.box;
            // An object at y 20 in a row at y 300 ends up at 320.
            box.origin.x += row.box.origin.x;
            box.origin.y += row.box.origin.y;
            if (startsWith(body->frame, "main_item_")) {
                view.items.push_back(box);
            } else {
                view.enemies.push_back(box);
            }
        }
    }
    view.frame = frame_ - climbStart_;
    // Taken before a tap below moves lastTap_; until the first tap of a climb it is above 1000.
    view.framesSinceTap = frame_ - lastTap_;
    // Without a policy the height and rows are still tracked, but no jump is tapped.
    if (!setup_.policy) {
        return;
    }
    if (const std::optional<TapSide> side = setup_.policy->decide(view)) {
        lastTap_ = frame_;
        ++current_.taps;
        const float x = *side == TapSide::Left ? window.width * 0.25f : window.width * 0.75f;
        tap({x, window.height / 2});
    }
}

void Autopilot::watchRows(const NodeView& enemyLayer, long long score) {
    for (const NodeView& row : enemyLayer.children) {
        // The tag is also the index into the 16-slot row arrays, so this check keeps it within
        // them; slot 0 stays unused.
        if (row.tag < firstRowTag || row.tag > lastRowTag || row.className != "EnemyRowLayer") {
            continue;
        }
        int enemies = 0;
        int items = 0;
        for (const NodeView& object : row.children) {
            const NodeView* body = object.child(bodyTag);
            if (object.className != "EnemyObject" || !body) {
                continue;
            }
            (startsWith(body->frame, "main_item_") ? items : enemies) += 1;
        }
        const auto index = static_cast<std::size_t>(row.tag);
        const float y = row.box.origin.y;
        // The first pass of a climb only stores positions and counts, since the arrays may still
        // hold those of the climb before.
        if (rowsKnown_) {
            // Tested before the item count, because a refill can also lower it, say from 1 to 0,
            // without the player taking anything. The margin of 1 ignores tiny upward shifts.
            if (y > rowY_[index] + 1) {
                // Moved to the top of the ladder and refilled.
                current_.rows.push_back({row.tag, enemies, items, score,
                                         static_cast<double>(frame_ - climbStart_) / 60.0});
            } else if (items < rowItems_[index]) {
                // An item left its row without a refill: the player took it.
                current_.items += rowItems_[index] - items;
            }
        }
        rowY_[index] = y;
        rowItems_[index] = items;
    }
    rowsKnown_ = true;
}

// Every climb is recorded here, and going back to Waiting keeps the result screen or stop() from
// recording it again.
void Autopilot::finishGame(const std::string& cause) {
    current_.cause = cause;
    results_.push_back(current_);
    climb_ = Climb::Waiting;
    if (setup_.out) {
        std::fprintf(setup_.out, "%s\n", summaryLine(current_).c_str());
        std::fflush(setup_.out);
    }
}

// With no climb under way this only marks the run finished. A capped climb keeps the height last
// stored by climb(), and one already over gets the cause known so far.
void Autopilot::stop() {
    if (climb_ == Climb::Climbing) {
        current_.frames = frame_ - climbStart_;
        current_.endFrame = frame_;
        finishGame("cap");
    } else if (climb_ == Climb::Over) {
        finishGame(diedOnEnemy_ ? "enemy" : "fall");
    }
    finished_ = true;
}

std::string Autopilot::summaryLine(const GameResult& result) const {
    namespace json = engine::json;
    // This is the run's seed, not the one passed to the policy, which follows from it and the game
    // number.
    std::string line = "{\"seed\":" + std::to_string(setup_.seed);
    line += ",\"policy\":";
    json::appendString(line, setup_.policyName);
    line += ",\"game\":";
    json::appendInteger(line, result.game);
    line += ",\"height\":";
    json::appendInteger(line, result.height);
    line += ",\"frames\":";
    json::appendInteger(line, result.frames);
    line += ",\"seconds\":";
    // Counts 60 frames to the second, so 150 frames give 2.5 whatever the real speed was.
    json::appendDouble(line, static_cast<double>(result.frames) / 60.0);
    line += ",\"end_frame\":";
    json::appendInteger(line, result.endFrame);
    line += ",\"cause\":";
    json::appendString(line, result.cause);
    line += ",\"items\":";
    json::appendInteger(line, result.items);
    line += ",\"taps\":";
    json::appendInteger(line, result.taps);
    line += ",\"rows\":[";
    bool first = true;
    for (const RowSeen& row : result.rows) {
        line += first ? "{\"row\":" : ",{\"row\":";
        first = false;
        json::appendInteger(line, row.row);
        line += ",\"enemies\":";
        json::appendInteger(line, row.enemies);
        line += ",\"items\":";
        json::appendInteger(line, row.items);
        line += ",\"score\":";
        json::appendInteger(line, row.score);
        line += ",\"t\":";
        json::appendDouble(line, row.seconds);
        line += '}';
    }
    line += "]}";
    return line;
}

} // namespace desktop
