// A pipe for a started program's standard output that holds one page and
// that nobody reads until the test drains it: a run that writes more than
// that waits in its write, with the book open, until then.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

namespace quillfader::testing {

class HeldOutput {
  public:
    HeldOutput();
    ~HeldOutput();
    HeldOutput(const HeldOutput&) = delete;
    HeldOutput& operator=(const HeldOutput&) = delete;

    // For the child's standard output (ChildSetup::outputStream); closed here
    // once it has started.
    int writeEnd() const { return write_; }
    void started();
    // Whether the child came to wait in a write with the pipe full; false
    // when it ended first, or at the time limit.
    bool holds(pid_t child, std::chrono::milliseconds limit) const;
    // What the child writes from here to its end, or to the time limit.
    std::string drain(std::chrono::milliseconds limit);

  private:
    int read_ = -1;
    int write_ = -1;
};

}  // namespace quillfader::testing
