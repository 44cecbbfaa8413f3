#pragma once

#include <memory>

namespace quillfader {

// Called before anything else is opened. A standard stream that the process
// was started without is given the null device, so that no file the run opens
// can take its place and receive what is meant for the stream. False when even
// that cannot be done: then nothing may be opened at all.
bool ensureStandardStreams();

// Holds, for as long as it lives, the descriptors that a run holds besides
// its channels (its signals' wake pipe, its terminal), so that a run played
// through without writing meets the limit on open files where the run would.
class RunsOwnDescriptors {
  public:
    RunsOwnDescriptors();
    ~RunsOwnDescriptors();

  private:
    struct Held;
    std::unique_ptr<Held> held_;
};

}  // namespace quillfader
