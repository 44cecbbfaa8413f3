// The run's channel numbers, set here alone. The command file is read
// through channel 1, which is closed again before the target book takes
// channel 1 for every read and channel 2 for every write.
#pragma once

namespace quillfader {

inline constexpr int commandChannel = 1;
inline constexpr int scanChannel = 1;
inline constexpr int blankChannel = 2;

}  // namespace quillfader
