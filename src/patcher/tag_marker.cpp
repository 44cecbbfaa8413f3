#include "patcher/tag_marker.h"

#include "support/run_error.h"

namespace quillfader {

std::int32_t positionOf(std::int64_t offset, Where where) {
    if (offset < 0 || offset >= INT32_MAX) throw RunError(err::BadRecordNumber, where);
    return static_cast<std::int32_t>(offset + 1);
}

}  // namespace quillfader
