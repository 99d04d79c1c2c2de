#pragma once

namespace engine {

// The one application object. The game derives from it; the platform layer (desktop runner,
// JNI glue) calls the non-virtual wrappers, which add the engine's own work around the game's
// callbacks: the settings store is flushed on the way to the background and at exit.
// It is the game's object: it is current from its construction to its destruction (a second
// one at a time fails loudly), and the engine runtime holds the one the runner makes, so that
// it goes in its place among the services.
class Application {
  public:
    Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;
    virtual ~Application();

    // At launch, once; false aborts the launch.
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() {}
    virtual void applicationWillEnterForeground() {}

    // Null while none exists (the one service that may be missing: a test of the engine needs
    // no game).
    [[nodiscard]] static Application* instance();

    [[nodiscard]] bool launch();
    void enterBackground();
    void enterForeground();
    // At exit: flushes the store.
    void shutdown();

  private:
    static void flushStore(const char* when);
};

} // namespace engine
