#pragma once

#include <functional>

// Runs `check` in a child process that has given up root (root may write
// anywhere, so read-only cases need an ordinary user). Returns the child's
// exit code, or -1 when it did not exit normally; 99 means root could not be
// given up.
int Run_As_Nobody(const std::function<int()>& check);
