/*
 * Turns a vertex and a fragment source into a linked GL program, running both through one compile
 * helper and passing the driver's log back in the caller's error string. Failure comes back as 0,
 * after the GL objects made so far have been deleted.
 */
#include "apps/game/render/Gl.h"

#include <vector>

namespace app::gl {

namespace {
GLuint Compile(GLenum kind, const char* source, std::string& error) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (ok) return s;
    GLint len = 0;
    glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
    // The length counts the closing zero and is 0 when there is no log; one zeroed char still
    // makes log.data() a valid empty string.
    std::vector<char> log(size_t(len > 1 ? len : 1));
    glGetShaderInfoLog(s, GLsizei(log.size()), nullptr, log.data());
    error = std::string(kind == GL_VERTEX_SHADER ? "vertex" : "fragment") +
            " shader does not compile: " + log.data();
    glDeleteShader(s);
    return 0;
}
}  // namespace

GLuint BuildProgram(const char* vertexSource, const char* fragmentSource, std::string& error) {
    GLuint vs = Compile(GL_VERTEX_SHADER, vertexSource, error);
    if (!vs) return 0;
    GLuint fs = Compile(GL_FRAGMENT_SHADER, fragmentSource, error);
    if (!fs) {
        glDeleteShader(vs);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // Attached shaders are only marked here and go when the program goes, so neither exit below
    // has to free them.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (ok) return p;
    GLint len = 0;
    glGetProgramiv(p, GL_INFO_LOG_LENGTH, &len);
    std::vector<char> log(size_t(len > 1 ? len : 1));
    glGetProgramInfoLog(p, GLsizei(log.size()), nullptr, log.data());
    error = std::string("shader program does not link: ") + log.data();
    glDeleteProgram(p);
    return 0;
}

}  // namespace app::gl
