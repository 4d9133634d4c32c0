#pragma once

// Runs the program's GoogleTest tests on the given Qt platform ("offscreen",
// or "xcb" on the tests' own X server), never touching a real sound server or
// the user's own cache and settings.
int Run_Tests(int argc, char** argv, const char* platform);
