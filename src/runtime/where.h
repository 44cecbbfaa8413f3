// A place in the program's source, taken as a default argument so that it
// names the caller.
#pragma once

#include <version>
#if defined(__cpp_lib_source_location)
#include <source_location>
#endif

namespace quillfader {

#if defined(__cpp_lib_source_location)
using Where = std::source_location;
#else
// For compilers whose library lacks std::source_location (clang 14 with
// libstdc++ 12, used for the fuzzers): the part of it the program uses, from
// the builtins.
class Where {
  public:
    static constexpr Where current(const char* file = __builtin_FILE(),
                                   unsigned line = __builtin_LINE()) noexcept {
        Where where;
        where.file_ = file;
        where.line_ = line;
        return where;
    }
    constexpr const char* file_name() const noexcept { return file_; }
    constexpr unsigned line() const noexcept { return line_; }

  private:
    const char* file_ = "";
    unsigned line_ = 0;
};
#endif

}  // namespace quillfader
