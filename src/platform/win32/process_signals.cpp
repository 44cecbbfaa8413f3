#include "platform/process_signals.h"

namespace quillfader {

// Windows has neither signal: a broken pipe fails the write, and a full disk
// is reported by the write itself.
void ignoreStreamAndFileSizeSignals() {}

}  // namespace quillfader
