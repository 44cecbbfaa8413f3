// Lines read from an open file through a read-ahead buffer of 512 bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/file_system.h"
#include "runtime/text.h"
#include "runtime/where.h"

namespace quillfader {

class LineReader {
  public:
    static constexpr std::size_t bufferSize = 512;

    // Reads the file from its first byte; the handle stays the caller's.
    LineReader(FileSystem& fs, FileHandle handle) : fs_(fs), handle_(handle) {}

    // The next line: a CR, or CR LF, ends it; an LF never does. 00h bytes are
    // dropped. Error 62 at the end, 5 for a line longer than 32766 bytes.
    Text readLine(Where where = Where::current());
    // Whether no byte is left before the physical end or the end mark 1Ah.
    // Consumes nothing.
    bool atEnd(Where where = Where::current());

  private:
    // The next byte, -1 at the end; the end, once met, stays.
    int peek(Where where);

    FileSystem& fs_;
    FileHandle handle_;
    std::uint64_t offset_ = 0;  // of the next read
    std::array<std::uint8_t, bufferSize> bytes_{};
    std::size_t next_ = 0;
    std::size_t count_ = 0;
    bool ended_ = false;  // the end of the file or its end mark has been met
};

}  // namespace quillfader
