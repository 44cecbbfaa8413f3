#pragma once

namespace quillfader {

// A broken output stream must not end the process, and a file-size limit
// must show as a full disk rather than kill it.
void ignoreStreamAndFileSizeSignals();

}  // namespace quillfader
