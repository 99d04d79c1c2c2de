/*
 * Builds one small scene at launch and hands it to the director. The design resolution is chosen
 * from the view's frame first, then the background, touch layer and title are placed from the
 * resulting window size. The touch layer holds the marker as a tagged child and looks it up on
 * each touch-down, so the launch code and the layer share only the tag.
 */
#include "desktop/DemoApplication.h"

#include "engine/base/Log.h"
#include "engine/platform/Director.h"
#include "engine/platform/View.h"
#include "engine/scene/ColorLayer.h"
#include "engine/scene/Label.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"

namespace desktop {

namespace {

constexpr int markerTag = 2;

// Moves the marker to every touch-down, so a tap shows where it landed.
class DemoTouchLayer final : public engine::Layer {
  public:
    static DemoTouchLayer* create() {
        auto* layer = new DemoTouchLayer();
        layer->init();
        layer->autorelease();
        return layer;
    }

    bool init() override {
        if (!Layer::init()) {
            return false;
        }
        setTouchEnabled(true);
        return true;
    }

    bool onTouchBegan(engine::Touch* touch, engine::Event*) override {
        if (engine::Node* marker = getChildByTag(markerTag)) {
            // The position is the marker's corner, so half its size is taken off to centre it on
            // the touch: a 24 x 24 marker touched at (100, 200) goes to (88, 188).
            const engine::Size size = marker->getContentSize();
            marker->setPosition(touch->getLocation().x - size.width / 2,
                                touch->getLocation().y - size.height / 2);
        }
        LOG_DEBUG("main", "demo touch %d at %f, %f", touch->getId(), touch->getLocation().x,
                  touch->getLocation().y);
        return true;
    }
};

} // namespace

bool DemoApplication::applicationDidFinishLaunching() {
    engine::Director& director = engine::Director::instance();
    // A view set before launch is kept; one is made only when there is none, because the frame
    // size below is read from it.
    if (!director.hasView()) {
        director.setView(engine::View::create("Game"));
    }
    director.setAnimationInterval(1.0 / 60.0);
    const engine::Size frame = director.view()->frameSize();
    // Strictly narrower counts as portrait: 1080 x 1920 asks for 320 x 480, while a square frame
    // takes 480 x 320.
    const bool portrait = frame.width < frame.height;
    director.view()->setDesignResolutionSize(portrait ? 320 : 480, portrait ? 480 : 320,
                                             engine::ResolutionPolicy::FixedWidth);
    director.setContentScaleFactor(2);
    // Read after the design resolution is set, since the positions below are derived from it.
    const engine::Size window = director.windowSize();

    engine::Scene* scene = engine::Scene::create();
    scene->addChild(engine::ColorLayer::create(engine::Color4B{110, 170, 230, 255}), 0, 0);
    auto* touchLayer = DemoTouchLayer::create();
    auto* marker = engine::ColorLayer::create(engine::Color4B{250, 250, 250, 255}, 24, 24);
    marker->setPosition(window.width / 2 - 12, window.height / 4);
    touchLayer->addChild(marker, 0, markerTag);
    scene->addChild(touchLayer, 1, 1);
    engine::Label* title = engine::Label::create("Cloud Stepper", "fonts/Tanpel_Basic.ttf", 28);
    title->setPosition(window.width / 2, window.height * 0.7f);
    scene->addChild(title, 2, 3);
    director.runWithScene(scene);
    return true;
}

void DemoApplication::applicationDidEnterBackground() {
    // Both calls have their counterpart in applicationWillEnterForeground; a change to one side
    // needs the same on the other.
    engine::Director::instance().pause();
    engine::Director::instance().stopAnimation();
}

void DemoApplication::applicationWillEnterForeground() {
    engine::Director::instance().resume();
    engine::Director::instance().startAnimation();
}

} // namespace desktop
