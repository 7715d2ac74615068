// GLFW's one start-up in a process, shared by the program's window and the tests' contexts.
#pragma once

namespace testfw::glfw {

// Initialises GLFW at the first call, with an error callback that logs. True when GLFW is ready
// and the calling thread is the one that initialised it: GLFW belongs to that thread, and a call
// from another one logs and answers false. GLFW is never terminated: an exit handler may run on
// another thread than GLFW's, and ending GLFW unloads the OpenGL driver, whose own leftovers the
// leak checker could then no longer name. The process's end frees the windows and the display
// connection.
bool readyOnThisThread();

} // namespace testfw::glfw
