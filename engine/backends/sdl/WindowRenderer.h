#pragma once

#include <cstdint>
#include <memory>

struct SDL_Window;

namespace engine {

class Renderer;

// What a window loop needs from the renderer of its window, whichever backend draws: frames
// go into a letterboxed rectangle of the window's output (the rest is black), stay readable
// after endFrame (captures read them there) and reach the screen at present().
class WindowRenderer {
  public:
    WindowRenderer() = default;
    WindowRenderer(const WindowRenderer&) = delete;
    WindowRenderer& operator=(const WindowRenderer&) = delete;
    virtual ~WindowRenderer() = default;

    // OpenGL when the window was made with SDL_WINDOW_OPENGL and a context can be made, else
    // SDL_Renderer; null with a log line when neither works. The window is not owned.
    [[nodiscard]] static std::unique_ptr<WindowRenderer> create(SDL_Window* window, bool vsync);
    // An OpenGL window in the format its renderer is fastest with, else a window for
    // SDL_Renderer; null (with SDL's error) when neither can be made.
    [[nodiscard]] static SDL_Window* createWindow(const char* title, int x, int y, int width,
                                                  int height, std::uint32_t flags);

    [[nodiscard]] virtual Renderer& renderer() = 0;
    // The window's drawable size in pixels (larger than its size on high-density screens).
    virtual void outputSize(int& width, int& height) const = 0;
    // Where the next frames go, in output pixels from the top-left corner; false with a log
    // line when no target of that size can be made.
    [[nodiscard]] virtual bool setFrameRect(int x, int y, int width, int height) = 0;
    virtual void present() = 0;
    // "opengl", or "sdlrenderer-" and the SDL_Renderer driver's name, for benchmark labels.
    [[nodiscard]] virtual const char* backendName() const = 0;
};

} // namespace engine
