#pragma once

#include "engine/actions/Scheduler.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Current.h"
#include "engine/media/SpriteFrameCache.h"
#include "engine/media/TextureCache.h"
#include "engine/platform/Application.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/MainThreadQueue.h"
#include "engine/platform/UserDefault.h"
#include "engine/render/ScreenCapture.h"
#include "engine/scene/Director.h"

#include <memory>

namespace engine {

// Owns the engine's services for one run: the runner makes one per run (the executable's, the
// Java host's runMain, the page's), a test gets a fresh one per test. While it lives, each
// service's instance() is its member; before it and after it, instance() fails loudly.
//
// The members are made in the order below and destroyed in the reverse, and that is the exit
// order: each is declared after everything it uses, so whatever a service releases on its
// way out (scenes, nodes, textures, queued functions) still finds the services it needs.
class Runtime {
  public:
    Runtime();
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // The game's application, made by the runner: it goes after the director's scenes and
    // before the pool and the services its destructor may use.
    void adoptApplication(std::unique_ptr<Application> application);

  private:
    // Every file lookup, the writable folder: everything below resolves through it.
    Owned<FileUtils> files_;
    // Loads from the writable folder of its first use.
    Owned<UserDefault> store_;
    // Resolves its files through the search paths; scenes stop their sounds as they go.
    Owned<AudioEngine> audio_;
    Owned<TextureCache> textures_;
    // Frames retain textures and load them through the texture cache.
    Owned<SpriteFrameCache> frames_;
    // Nodes unschedule themselves and drop their actions here when they die, so it outlives
    // every node: the queue's functions, the pool's objects and the director's scenes.
    Owned<Scheduler> scheduler_;
    // Current from its construction to its destruction, under the lock host threads hand
    // work over with (MainThreadQueue.h). Its unrun functions may hold nodes.
    MainThreadQueue queue_;
    // Its worker posts answers to the queue: joined before the queue goes.
    Owned<ScreenCapture> captures_;
    // Drained as it goes, while every service an object's destructor may use still exists.
    Owned<AutoreleasePool> pool_;
    std::unique_ptr<Application> application_;
    // Goes first: ends the running scene (its nodes exit, stop their sounds, release their
    // textures and autorelease what they like) and drains the pool.
    Owned<Director> director_;
};

} // namespace engine
