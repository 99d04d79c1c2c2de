/*
 * Holds a table of OpenGL function pointers whose names are written down just once. The list is a
 * macro that takes another macro: the struct expands it into one null pointer per function, and
 * load expands it again into one lookup per function. A function added to the list therefore gets
 * both its member and its check at load time. The pointers belong to the context that was current
 * during load, so a renderer keeps its own table and loads it before its first OpenGL call.
 */
#pragma once

#include <SDL_opengl.h>

namespace engine {

// The OpenGL entry points the GL backend uses, looked up through SDL_GL_GetProcAddress once a
// context is current, so nothing links libGL and a missing driver is an error at run time
// rather than at start-up.
struct GlFunctions {
// X gets the function's name without the gl prefix, and its pointer type. X(BindBuffer,
// PFNGLBINDBUFFERPROC) becomes a member called BindBuffer here and a lookup of "glBindBuffer" in
// load. Functions that the basic OpenGL header declares itself, such as glClear, take their type
// from that declaration; decltype does not evaluate its operand, so this creates no need to link
// the function. Every entry is mandatory, because load fails on the first one missing. The macro
// must stay defined after the struct, since load expands it in the source file.
#define ENGINE_GL_FUNCTIONS(X)                                                                     \
    X(ActiveTexture, PFNGLACTIVETEXTUREPROC)                                                       \
    X(AttachShader, PFNGLATTACHSHADERPROC)                                                         \
    X(BindAttribLocation, PFNGLBINDATTRIBLOCATIONPROC)                                             \
    X(BindBuffer, PFNGLBINDBUFFERPROC)                                                             \
    X(BindTexture, decltype(&::glBindTexture))                                                     \
    X(BlendFuncSeparate, PFNGLBLENDFUNCSEPARATEPROC)                                               \
    X(BufferData, PFNGLBUFFERDATAPROC)                                                             \
    X(Clear, decltype(&::glClear))                                                                 \
    X(ClearColor, decltype(&::glClearColor))                                                       \
    X(ColorMask, decltype(&::glColorMask))                                                         \
    X(CompileShader, PFNGLCOMPILESHADERPROC)                                                       \
    X(CreateProgram, PFNGLCREATEPROGRAMPROC)                                                       \
    X(CreateShader, PFNGLCREATESHADERPROC)                                                         \
    X(DeleteBuffers, PFNGLDELETEBUFFERSPROC)                                                       \
    X(DeleteProgram, PFNGLDELETEPROGRAMPROC)                                                       \
    X(DeleteShader, PFNGLDELETESHADERPROC)                                                         \
    X(DeleteTextures, decltype(&::glDeleteTextures))                                               \
    X(Disable, decltype(&::glDisable))                                                             \
    X(DrawArrays, decltype(&::glDrawArrays))                                                       \
    X(Enable, decltype(&::glEnable))                                                               \
    X(EnableVertexAttribArray, PFNGLENABLEVERTEXATTRIBARRAYPROC)                                   \
    X(Finish, decltype(&::glFinish))                                                               \
    X(GenBuffers, PFNGLGENBUFFERSPROC)                                                             \
    X(GenTextures, decltype(&::glGenTextures))                                                     \
    X(GetError, decltype(&::glGetError))                                                           \
    X(GetProgramInfoLog, PFNGLGETPROGRAMINFOLOGPROC)                                               \
    X(GetProgramiv, PFNGLGETPROGRAMIVPROC)                                                         \
    X(GetShaderInfoLog, PFNGLGETSHADERINFOLOGPROC)                                                 \
    X(GetShaderiv, PFNGLGETSHADERIVPROC)                                                           \
    X(GetString, decltype(&::glGetString))                                                         \
    X(GetUniformLocation, PFNGLGETUNIFORMLOCATIONPROC)                                             \
    X(LinkProgram, PFNGLLINKPROGRAMPROC)                                                           \
    X(MapBuffer, PFNGLMAPBUFFERPROC)                                                               \
    X(PixelStorei, decltype(&::glPixelStorei))                                                     \
    X(ReadPixels, decltype(&::glReadPixels))                                                       \
    X(Scissor, decltype(&::glScissor))                                                             \
    X(ShaderSource, PFNGLSHADERSOURCEPROC)                                                         \
    X(TexImage2D, decltype(&::glTexImage2D))                                                       \
    X(TexParameteri, decltype(&::glTexParameteri))                                                 \
    X(Uniform1i, PFNGLUNIFORM1IPROC)                                                               \
    X(Uniform2f, PFNGLUNIFORM2FPROC)                                                               \
    X(UnmapBuffer, PFNGLUNMAPBUFFERPROC)                                                           \
    X(UseProgram, PFNGLUSEPROGRAMPROC)                                                             \
    X(VertexAttribPointer, PFNGLVERTEXATTRIBPOINTERPROC)                                           \
    X(Viewport, decltype(&::glViewport))

// Null marks an entry that load has not reached or could not find. Entries are filled in list
// order, so a pointer that is set means those before it are set too. GlRenderer's destructor
// relies on this: it tests DeleteTextures alone, then also calls DeleteBuffers and DeleteProgram,
// so those two have to stay ahead of it in the list.
#define ENGINE_GL_MEMBER(name, type) type name = nullptr;
    ENGINE_GL_FUNCTIONS(ENGINE_GL_MEMBER)
#undef ENGINE_GL_MEMBER

    // Needs the context current; false (with the first missing name logged) when the driver
    // lacks one of them.
    [[nodiscard]] bool load();
};

} // namespace engine
