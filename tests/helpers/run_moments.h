// Random moments within a run, for a signal that is to cut it short. The
// first run, which measures how long a run takes, may have been slower than
// the rest (a cold cache, a busy machine): each round that the run outlasts
// no signal halves the span, so that the signals cannot all come too late.
#pragma once

#include <chrono>
#include <cstdint>
#include <random>

namespace quillfader::testing {

class RunMoments {
  public:
    RunMoments(std::chrono::microseconds whole, std::uint64_t seed)
        : span_(whole.count()), random_(seed) {}

    std::chrono::microseconds next() {
        return std::chrono::microseconds(
            std::uniform_int_distribution<long long>(0, span_)(random_));
    }
    // The last round's run ended before its signal came.
    void ranToItsEnd() { span_ /= 2; }

  private:
    long long span_;
    std::mt19937_64 random_;
};

}  // namespace quillfader::testing
