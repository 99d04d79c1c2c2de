/*
 * Draws textured quads into an SDL window with OpenGL and reads finished frames back. create makes
 * the context, and setUp builds the shader program, the vertex buffer and a white texture. In a
 * frame, beginTarget clears, drawBatch only records, endTarget uploads all quads at once and draws
 * the batches in order, and present swaps. A texture is uploaded when first drawn; the result is
 * kept with the texture, and uploaded_ lists the textures to clean up. boundTexture_ and
 * currentBlend_ mirror the context's state to save calls, so code that changes that state must
 * update them too.
 */
#include "engine/backends/sdl/GlRenderer.h"

#include "engine/backends/sdl/GlFunctions.h"
#include "engine/base/Log.h"
#include "engine/media/Texture.h"

#include <SDL.h>
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace engine {

static_assert(sizeof(Vertex) == 20 && sizeof(Color4B) == 4,
              "quads go to the GPU as they are: two floats of position, two of texture "
              "coordinates, four bytes of colour");

namespace {

// Positions arrive in design units with the origin bottom-left, which is also where OpenGL
// puts it; the viewport maps the frame onto the letterboxed rectangle.
const char* const vertexShader = R"(#version 120
attribute vec2 position;
attribute vec2 texCoord;
attribute vec4 color;
uniform vec2 scale;
varying vec2 vTexCoord;
varying vec4 vColor;
void main() {
    gl_Position = vec4(position * scale - 1.0, 0.0, 1.0);
    vTexCoord = texCoord;
    vColor = color;
}
)";

// The texel is multiplied by the vertex colour, so a white texel leaves the vertex colour alone
// and untextured quads need no second program.
const char* const fragmentShader = R"(#version 120
uniform sampler2D image;
varying vec2 vTexCoord;
varying vec4 vColor;
void main() {
    gl_FragColor = texture2D(image, vTexCoord) * vColor;
}
)";

// Fixed locations, tied to the shader's names before linking, so the attribute layout in setUp
// need not ask the program for them.
enum Attribute : unsigned { positionAttribute = 0, texCoordAttribute = 1, colorAttribute = 2 };

// What this renderer keeps with a Texture. A name of 0 marks a failed upload, which bindTexture
// does not try again. filter is the value last given to OpenGL, so a later change on the texture
// can be noticed.
struct GlUpload final : TextureUploads::Upload {
    GLuint name = 0;
    TextureFilter filter = TextureFilter::Linear;
};

GLint glFilter(TextureFilter filter) {
    return filter == TextureFilter::Nearest ? GL_NEAREST : GL_LINEAR;
}

// Returns a shader the caller must delete, or 0 after logging the driver's message and deleting
// the failed one.
GLuint compile(const GlFunctions& gl, GLenum kind, const char* source) {
    const GLuint shader = gl.CreateShader(kind);
    gl.ShaderSource(shader, 1, &source, nullptr);
    gl.CompileShader(shader);
    GLint ok = GL_FALSE;
    gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        char log[512] = "";
        gl.GetShaderInfoLog(shader, sizeof log, nullptr, log);
        LOG_WARN("engine", "OpenGL %s shader does not compile: %s",
                 kind == GL_VERTEX_SHADER ? "vertex" : "fragment", log);
        gl.DeleteShader(shader);
        return 0;
    }
    return shader;
}

// With a buffer bound, OpenGL takes an attribute's byte offset in the place of a pointer.
const void* bufferOffset(std::size_t bytes) {
    return reinterpret_cast<const void*>(bytes); // NOLINT(performance-no-int-to-ptr): GL's form
}

} // namespace

SDL_Window* GlRenderer::createWindow(const char* title, int x, int y, int width, int height,
                                     std::uint32_t flags) {
    // A 2D frame never reads depth or stencil, and with them software OpenGL leaves its fast
    // paths. With an alpha channel its back buffer is BGRA, which glReadPixels hands over as
    // a plain copy: a capture then costs the frame a quarter as much.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    // SDL reads these attributes when it creates the window, so they must be set first. They are
    // global to SDL and stay in force for later windows.
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    flags |= SDL_WINDOW_OPENGL;
    if (SDL_Window* window = SDL_CreateWindow(title, x, y, width, height, flags)) {
        return window;
    }
    LOG_INFO("engine", "no OpenGL window with an alpha channel (%s); trying without",
             SDL_GetError());
    // Only the alpha request is dropped; the other attributes still hold. If this attempt fails as
    // well, the caller gets null and SDL_GetError has the reason.
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    return SDL_CreateWindow(title, x, y, width, height, flags);
}

// The window stays the caller's, also on failure: ownsWindow_ is turned on only by createHidden,
// after this has succeeded.
std::unique_ptr<GlRenderer> GlRenderer::create(SDL_Window* window, bool vsync) {
    if (!window || (SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL) == 0) {
        LOG_INFO("engine", "no OpenGL renderer: the window was not made for OpenGL");
        return nullptr;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    void* context = SDL_GL_CreateContext(window);
    if (!context) {
        LOG_INFO("engine", "no OpenGL context: %s", SDL_GetError());
        return nullptr;
    }
    // From here the renderer owns the context, so returning early when setUp fails also deletes it
    // through the destructor.
    std::unique_ptr<GlRenderer> renderer(new GlRenderer(window, context));
    if (!renderer->setUp()) {
        return nullptr;
    }
    // Without vsync the frame loop paces itself; a driver that refuses either is no error.
    if (SDL_GL_SetSwapInterval(vsync ? 1 : 0) != 0) {
        LOG_DEBUG("engine", "swap interval %d refused: %s", vsync ? 1 : 0, SDL_GetError());
    }
    return renderer;
}

// SDL counts subsystem starts, so the one made here needs exactly one SDL_QuitSubSystem: below
// when something fails, otherwise in the destructor.
std::unique_ptr<GlRenderer> GlRenderer::createHidden(int width, int height) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        LOG_INFO("engine", "no OpenGL renderer: no video (%s)", SDL_GetError());
        return nullptr;
    }
    SDL_Window* window = createWindow("offscreen", 0, 0, width, height, SDL_WINDOW_HIDDEN);
    std::unique_ptr<GlRenderer> renderer = window ? create(window, false) : nullptr;
    if (!renderer) {
        if (window) {
            SDL_DestroyWindow(window);
        } else {
            LOG_INFO("engine", "no hidden OpenGL window: %s", SDL_GetError());
        }
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    // Set last, because a failed create leaves the window to the clean-up above; setting it
    // earlier would destroy the window twice.
    renderer->ownsWindow_ = true;
    return renderer;
}

// Members are initialised in the order the class declares them, and gl_ is built from *functions_,
// so functions_ has to be declared before gl_.
GlRenderer::GlRenderer(SDL_Window* window, void* context)
    : window_(window), context_(context), functions_(std::make_unique<GlFunctions>()),
      gl_(*functions_) {}

GlRenderer::~GlRenderer() {
    makeCurrent();
    // Null when load stopped before this entry, in which case setUp made no OpenGL objects and
    // only the context is left to delete.
    if (gl_.DeleteTextures) {
        for (const Texture* texture : uploaded_) {
            if (const auto* upload = texture->uploads().find<GlUpload>(*this)) {
                gl_.DeleteTextures(1, &upload->name);
            }
            // The texture outlives this renderer, so the entry filed under it must go, or it would
            // refer to a destroyed object.
            texture->uploads().forget(*this);
        }
        gl_.DeleteTextures(1, &whiteTexture_);
        gl_.DeleteBuffers(1, &vertexBuffer_);
        gl_.DeleteProgram(program_);
    }
    uploaded_.clear();
    // The context goes after the objects made in it and before the window it draws to.
    SDL_GL_DeleteContext(context_);
    if (ownsWindow_) {
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

void GlRenderer::makeCurrent() {
    // Other contexts (another window, a test's second renderer) may have been made current.
    if (SDL_GL_GetCurrentContext() != context_) {
        SDL_GL_MakeCurrent(window_, context_);
    }
}

// May stop half-way: create then drops the renderer, and the destructor deals with what was
// already made.
bool GlRenderer::setUp() {
    makeCurrent();
    if (!gl_.load()) {
        return false;
    }
    const auto* version = reinterpret_cast<const char*>(gl_.GetString(GL_VERSION));
    const auto* name = reinterpret_cast<const char*>(gl_.GetString(GL_RENDERER));
    int major = 0;
    // A version string starting "4.6" reads as 4 and passes. One that starts with text, as those
    // of OpenGL ES do, yields no number and is refused.
    if (!version || std::sscanf(version, "%d", &major) != 1 || major < 2) {
        LOG_INFO("engine", "OpenGL %s is older than 2.1", version ? version : "(unknown)");
        return false;
    }
    const GLuint vertex = compile(gl_, GL_VERTEX_SHADER, vertexShader);
    const GLuint fragment = compile(gl_, GL_FRAGMENT_SHADER, fragmentShader);
    if (!vertex || !fragment) {
        return false;
    }
    program_ = gl_.CreateProgram();
    gl_.AttachShader(program_, vertex);
    gl_.AttachShader(program_, fragment);
    // Locations take effect only at the next link, so these calls must come before LinkProgram.
    gl_.BindAttribLocation(program_, positionAttribute, "position");
    gl_.BindAttribLocation(program_, texCoordAttribute, "texCoord");
    gl_.BindAttribLocation(program_, colorAttribute, "color");
    gl_.LinkProgram(program_);
    // The program still has both attached, so OpenGL only marks them now and frees them when the
    // program is deleted.
    gl_.DeleteShader(vertex);
    gl_.DeleteShader(fragment);
    GLint linked = GL_FALSE;
    gl_.GetProgramiv(program_, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        char log[512] = "";
        gl_.GetProgramInfoLog(program_, sizeof log, nullptr, log);
        LOG_WARN("engine", "OpenGL program does not link: %s", log);
        return false;
    }
    gl_.UseProgram(program_);
    // Uniform calls act on the program in use, hence UseProgram first. The 0 is the texture unit,
    // matching GL_TEXTURE0 below.
    gl_.Uniform1i(gl_.GetUniformLocation(program_, "image"), 0);
    scaleUniform_ = gl_.GetUniformLocation(program_, "scale");

    gl_.GenBuffers(1, &vertexBuffer_);
    gl_.BindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    // The attribute layout points into the vertex buffer; re-filling the buffer each frame
    // keeps its name, so this is set once.
    const auto stride = static_cast<GLsizei>(sizeof(Vertex));
    gl_.VertexAttribPointer(positionAttribute, 2, GL_FLOAT, GL_FALSE, stride,
                            bufferOffset(offsetof(Vertex, x)));
    gl_.VertexAttribPointer(texCoordAttribute, 2, GL_FLOAT, GL_FALSE, stride,
                            bufferOffset(offsetof(Vertex, u)));
    // GL_TRUE scales the bytes to 0..1, so 255 reaches the shader as 1.0.
    gl_.VertexAttribPointer(colorAttribute, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                            bufferOffset(offsetof(Vertex, color)));
    gl_.EnableVertexAttribArray(positionAttribute);
    gl_.EnableVertexAttribArray(texCoordAttribute);
    gl_.EnableVertexAttribArray(colorAttribute);

    // Untextured quads sample one white texel.
    const std::uint8_t white[4] = {255, 255, 255, 255};
    gl_.ActiveTexture(GL_TEXTURE0);
    gl_.GenTextures(1, &whiteTexture_);
    gl_.BindTexture(GL_TEXTURE_2D, whiteTexture_);
    // The default minifying filter expects mipmaps; without this the one-level texture would be
    // incomplete and would not sample as white.
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    boundTexture_ = whiteTexture_;
    gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl_.PixelStorei(GL_PACK_ALIGNMENT, 1);

    int width = 0;
    int height = 0;
    // The frame starts at the size of the whole output, until setFrameRect gives another.
    outputSize(width, height);
    frameWidth_ = width;
    frameHeight_ = height;
    // An OpenGL error stays recorded until it is read, so this one check covers the calls above.
    if (const GLenum error = gl_.GetError(); error != GL_NO_ERROR) {
        LOG_WARN("engine", "OpenGL set-up failed with error 0x%x", error);
        return false;
    }
    LOG_INFO("engine", "window renderer: opengl (%s, %s)", name ? name : "?", version);
    return true;
}

// In pixels, which can be more than the window's size on a high-density display.
void GlRenderer::outputSize(int& width, int& height) const {
    SDL_GL_GetDrawableSize(window_, &width, &height);
}

// Takes output pixels, with y counted from the top. The viewport follows at the next beginTarget,
// while readBack uses the new values at once. A refused size leaves the old rectangle in place.
bool GlRenderer::setFrameRect(int x, int y, int width, int height) {
    if (width <= 0 || height <= 0) {
        LOG_ERROR("engine", "frame rectangle needs a positive size, got %dx%d", width, height);
        return false;
    }
    frameX_ = x;
    frameY_ = y;
    frameWidth_ = width;
    frameHeight_ = height;
    return true;
}

// The back buffer's contents are undefined after a swap, so a frame has to be read back before
// this call.
void GlRenderer::present() {
    makeCurrent();
    SDL_GL_SwapWindow(window_);
}

GLuint GlRenderer::uploadTexture(const Texture& texture) {
    // Stored before anything can fail: the entry with name 0 then stays behind, so a bad texture
    // is reported once rather than in each frame.
    GlUpload& upload = texture.uploads().store(*this, std::make_unique<GlUpload>());
    upload.filter = texture.filter();
    uploaded_.insert(&texture);
    const int width = texture.pixelWidth();
    const int height = texture.pixelHeight();
    const std::vector<std::uint8_t>& pixels = texture.pixels();
    // Four bytes per pixel: 256x128 needs 131072. The casts come before the multiplication so that
    // it is not done in int, which a large size could overflow.
    if (width <= 0 || height <= 0 ||
        pixels.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        LOG_ERROR("engine", "cannot upload texture %s (%dx%d): no pixels", texture.name().c_str(),
                  width, height);
        return 0;
    }
    // Takes an error left by earlier calls, so that the check after TexImage2D does not blame this
    // texture for it.
    gl_.GetError();
    gl_.GenTextures(1, &upload.name);
    gl_.BindTexture(GL_TEXTURE_2D, upload.name);
    boundTexture_ = upload.name;
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, glFilter(upload.filter));
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, glFilter(upload.filter));
    // Clamping keeps linear filtering at one edge from mixing in texels of the opposite edge.
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   pixels.data());
    if (const GLenum error = gl_.GetError(); error != GL_NO_ERROR) {
        LOG_ERROR("engine", "cannot upload texture %s (%dx%d): OpenGL error 0x%x",
                  texture.name().c_str(), width, height, error);
        gl_.DeleteTextures(1, &upload.name);
        upload.name = 0;
        boundTexture_ = 0;
        return 0;
    }
    // The driver holds the picture now; another renderer that needs it decodes it again.
    if (texture.releasePixels()) {
#if defined(__GLIBC__)
        // Pixels decoded after other large buffers come from the middle of the heap, which
        // free() alone does not hand back to the system.
        malloc_trim(0);
#endif
    }
    return upload.name;
}

// Leaves the texture bound, uploading it first if this renderer has not seen it; null selects the
// white texel. False means that there is nothing to draw with, and endTarget skips the batch.
bool GlRenderer::bindTexture(const Texture* texture) {
    if (!texture) {
        if (boundTexture_ != whiteTexture_) {
            gl_.BindTexture(GL_TEXTURE_2D, whiteTexture_);
            boundTexture_ = whiteTexture_;
        }
        return true;
    }
    auto* known = texture->uploads().find<GlUpload>(*this);
    if (!known) {
        return uploadTexture(*texture) != 0;
    }
    if (known->name == 0) {
        return false;
    }
    if (known->name != boundTexture_) {
        gl_.BindTexture(GL_TEXTURE_2D, known->name);
        boundTexture_ = known->name;
    }
    // TexParameteri changes whichever texture is bound, so this has to follow the bind above.
    if (known->filter != texture->filter()) {
        known->filter = texture->filter();
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, glFilter(known->filter));
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, glFilter(known->filter));
    }
    return true;
}

void GlRenderer::textureDying(const Texture& texture, TextureUploads::Upload& upload) {
    const GLuint name = static_cast<GlUpload&>(upload).name;
    if (name) {
        // Texture names belong to a context; in another one the same number could be a different
        // picture.
        makeCurrent();
        gl_.DeleteTextures(1, &name);
        // Deleting the bound texture binds 0, and the name may come back for the next upload.
        if (name == boundTexture_) {
            boundTexture_ = 0;
        }
    }
    // Done for failed uploads too, since uploadTexture lists them as well. A pointer left here
    // would be followed by the destructor after the texture is gone.
    uploaded_.erase(&texture);
}

void GlRenderer::applyBlend(BlendMode blend) {
    // Until blendKnown_ is set, currentBlend_ says nothing about the context, so the first call
    // always goes through.
    if (blendKnown_ && blend == currentBlend_) {
        return;
    }
    blendKnown_ = true;
    currentBlend_ = blend;
    // The alpha factors follow SDL's blend modes, though the window's alpha is masked while
    // drawing (beginTarget) and stays opaque.
    switch (blend) {
    // Source times its alpha plus target times the rest: 200 at half alpha over 100 gives 150.
    case BlendMode::Alpha:
        gl_.Enable(GL_BLEND);
        gl_.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        return;
    // The target is kept whole: 200 at half alpha over 100 gives 200. The target's alpha is
    // unchanged.
    case BlendMode::Additive:
        gl_.Enable(GL_BLEND);
        gl_.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
        return;
    // The colour already contains its alpha, so it is added as it is: 100 at half alpha over 100
    // gives 150.
    case BlendMode::Premultiplied:
        gl_.Enable(GL_BLEND);
        gl_.BlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        return;
    case BlendMode::Opaque:
        gl_.Disable(GL_BLEND);
        return;
    }
}

void GlRenderer::beginTarget(float windowWidth, float windowHeight, Color4B clearColor) {
    makeCurrent();
    batches_.clear();
    int outputWidth = 0;
    int outputHeight = 0;
    outputSize(outputWidth, outputHeight);
    // Clear obeys both the scissor and the colour mask, and the last frame left both set. They are
    // reset so that the bars and the alpha are cleared too.
    gl_.Disable(GL_SCISSOR_TEST);
    // The window's alpha stays opaque: cleared to 1, then masked while quads are drawn, so a
    // compositor never shows the desktop through it and captures come out opaque.
    gl_.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    const bool letterboxed =
        frameX_ != 0 || frameY_ != 0 || frameWidth_ != outputWidth || frameHeight_ != outputHeight;
    if (letterboxed) {
        gl_.ClearColor(0, 0, 0, 1);
        gl_.Clear(GL_COLOR_BUFFER_BIT);
    }
    // OpenGL counts rows from the bottom of the output.
    const int bottom = outputHeight - frameY_ - frameHeight_;
    // For an output 1080 high with frameY_ 40 and frameHeight_ 900, bottom is 1080 - 40 - 900 =
    // 140.
    gl_.Viewport(frameX_, bottom, frameWidth_, frameHeight_);
    // The viewport does not limit Clear; the scissor does, and keeps the clear colour off the
    // bars.
    gl_.Scissor(frameX_, bottom, frameWidth_, frameHeight_);
    gl_.Enable(GL_SCISSOR_TEST);
    gl_.ClearColor(clearColor.r / 255.0f, clearColor.g / 255.0f, clearColor.b / 255.0f, 1);
    gl_.Clear(GL_COLOR_BUFFER_BIT);
    gl_.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    gl_.UseProgram(program_);
    // The shader computes position * scale - 1. With a width of 960, x = 0 gives -1, 480 gives 0
    // and 960 gives 1. The fallback avoids a division by zero.
    gl_.Uniform2f(scaleUniform_, windowWidth > 0 ? 2.0f / windowWidth : 1.0f,
                  windowHeight > 0 ? 2.0f / windowHeight : 1.0f);
}

// quads must point into frameQuads(). The batch keeps an index instead of the pointer, so it still
// holds if the vector moves as it grows. The texture is kept as a plain pointer and must live
// until endTarget.
void GlRenderer::drawBatch(const Texture* texture, BlendMode blend, const Quad* quads,
                           std::size_t count) {
    // Drawn at endTarget, after the frame's one upload.
    const auto first = static_cast<std::size_t>(quads - frameQuads().data());
    batches_.push_back({texture, blend, first, count});
}

void GlRenderer::endTarget() {
    // With nothing recorded, the frame still shows what beginTarget cleared.
    if (batches_.empty()) {
        return;
    }
    makeCurrent();
    const std::vector<Quad>& quads = frameQuads();
    // A new store each frame: the driver can hand over a fresh buffer instead of waiting for
    // the GPU to finish reading last frame's. Corners go around the quad (our order zigzags),
    // because software OpenGL rasterises an array of axis-aligned quads as rectangles, well
    // ahead of the same quads as indexed triangles.
    gl_.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quads.size() * sizeof(Quad)), nullptr,
                   GL_STREAM_DRAW);
    auto* out = static_cast<Vertex*>(gl_.MapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY));
    if (!out) {
        LOG_ERROR("engine", "cannot map the vertex buffer for %zu quads: OpenGL error 0x%x",
                  quads.size(), gl_.GetError());
        batches_.clear();
        return;
    }
    for (const Quad& quad : quads) {
        out[0] = quad.corners[0];
        out[1] = quad.corners[1];
        out[2] = quad.corners[3];
        out[3] = quad.corners[2];
        out += 4;
    }
    if (gl_.UnmapBuffer(GL_ARRAY_BUFFER) != GL_TRUE) {
        LOG_WARN("engine", "the vertex buffer was lost while mapped; frame dropped");
        batches_.clear();
        return;
    }
    for (const Batch& batch : batches_) {
        // May upload the texture at this point. When that fails only this batch is lost, and the
        // rest of the frame is drawn.
        if (!bindTexture(batch.texture)) {
            continue;
        }
        applyBlend(batch.blend);
        // A quad is four vertices, so first 10 and count 3 draw vertices 40 to 51.
        gl_.DrawArrays(GL_QUADS, static_cast<GLint>(batch.first * 4),
                       static_cast<GLsizei>(batch.count * 4));
    }
    batches_.clear();
}

// out must have room for frameWidth_ * frameHeight_ * 4 bytes. Rows arrive bottom first, as OpenGL
// stores them.
bool GlRenderer::readBack(std::uint8_t* out, unsigned format) {
    makeCurrent();
    int outputWidth = 0;
    int outputHeight = 0;
    outputSize(outputWidth, outputHeight);
    gl_.GetError();
    gl_.ReadPixels(frameX_, outputHeight - frameY_ - frameHeight_, frameWidth_, frameHeight_,
                   format, GL_UNSIGNED_BYTE, out);
    if (const GLenum error = gl_.GetError(); error != GL_NO_ERROR) {
        LOG_ERROR("engine", "cannot read the frame's pixels (%dx%d): OpenGL error 0x%x",
                  frameWidth_, frameHeight_, error);
        return false;
    }
    return true;
}

bool GlRenderer::readFrame(FramePixels& frame) {
    frame.width = frameWidth_;
    frame.height = frameHeight_;
    // The back buffer's own layout (see createWindow); the worker swaps and flips.
    frame.layout = FramePixels::Layout::BgraBottomUp;
    frame.bytes.resize(static_cast<std::size_t>(frame.width) *
                       static_cast<std::size_t>(frame.height) * 4);
    if (!readBack(frame.bytes.data(), GL_BGRA)) {
        // A failed read leaves an empty 0x0 frame, so old pixels cannot be taken for new ones.
        frame.bytes.clear();
        frame.width = frame.height = 0;
        return false;
    }
    return true;
}

bool GlRenderer::readPixels(std::vector<std::uint8_t>& rgba, int& width, int& height) {
    FramePixels frame;
    // The caller's buffer is moved in and out again, so repeated captures can reuse its memory.
    frame.bytes = std::move(rgba);
    const bool ok = readFrame(frame);
    frame.toRgba();
    rgba = std::move(frame.bytes);
    width = frame.width;
    height = frame.height;
    return ok;
}

} // namespace engine
