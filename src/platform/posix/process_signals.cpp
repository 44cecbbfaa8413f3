/*
 * With both ignored, the write itself fails with EPIPE or EFBIG.
 */
#include <csignal>

#include "platform/process_signals.h"

namespace quillfader {

void ignoreStreamAndFileSizeSignals() {
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace quillfader
