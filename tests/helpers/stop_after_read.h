// Holds a started program right after one of its reads has returned, before
// it acts on what it read: a moment that no signal can be aimed at, reached
// through ptrace. Linux only.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>

namespace quillfader::testing {

// Traces the child, started with `traced` and so held at its exec, until its
// `nth` pread of more than a page has returned; calls `whileStopped` with the
// child held there, then lets it go on untraced. False when the child ended
// first or the time ran out; a child still there is let go on.
bool stopAfterRead(pid_t child, int nth, const std::function<void()>& whileStopped,
                   std::chrono::milliseconds limit);

}  // namespace quillfader::testing
