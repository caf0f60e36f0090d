#pragma once
// OpenGL 3.3 core for the grey-box renderer. The functions come straight from libGL, which
// dispatches to the current context whether SDL made it through GLX or EGL (offscreen).
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <string>

namespace app::gl {

// Compiles and links a program from GLSL 330 sources; 0 with the compiler's message on failure.
GLuint BuildProgram(const char* vertexSource, const char* fragmentSource, std::string& error);

}  // namespace app::gl
