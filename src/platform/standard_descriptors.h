#pragma once

namespace quillfader {

// Called before anything else is opened. A standard stream that the process
// was started without is given the null device, so that no file the run opens
// can take its place and receive what is meant for the stream. False when even
// that cannot be done: then nothing may be opened at all.
bool ensureStandardStreams();

}  // namespace quillfader
