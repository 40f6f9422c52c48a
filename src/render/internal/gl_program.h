#pragma once

#include <epoxy/gl.h>

#include <initializer_list>

namespace paseo::render_internal {

// One stage compiled from its source pieces, in order; ERenderError with the driver's log
// ("<what> does not compile: ...") when it does not compile.
GLuint CompileStage(GLenum kind, std::initializer_list<const char*> sources, const char* what = "Shader");

// Both stages compiled and linked into a program; the stages are let go whatever happens.
// ERenderError when a stage does not compile or the program does not link ("<what> program
// does not link: ...").
GLuint LinkProgram(std::initializer_list<const char*> vertex, std::initializer_list<const char*> fragment,
                   const char* what = "Shader");

}  // namespace paseo::render_internal
