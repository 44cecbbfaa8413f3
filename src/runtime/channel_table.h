// The table of open files by channel number 1 to 255, the byte-mode
// operations on them and the reading of lines; what the run asks of those
// files besides their bytes is ChannelFiles'. A byte-mode channel keeps no
// copy of file data: every transfer goes to the file system at once, so two
// channels on one file see each other's writes. A line-reading channel reads
// ahead (LineReader).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "platform/file_system.h"
#include "runtime/canonical_path.h"
#include "runtime/line_reader.h"
#include "runtime/run_error.h"
#include "runtime/text.h"

namespace quillfader {

enum class ChannelMode { Byte, LineReading };

class ChannelTable {
  public:
    static constexpr int maxChannel = 255;

    explicit ChannelTable(FileSystem& fs);
    ChannelTable(const ChannelTable&) = delete;
    ChannelTable& operator=(const ChannelTable&) = delete;
    // Handles still open are released without a word; the run closes its
    // channels itself.
    ~ChannelTable();

    void open(int number, const Text& name, ChannelMode mode, Where where = Where::current());
    void close(int number, Where where = Where::current());
    void closeAll(Where where = Where::current());
    // True when an open channel holds the file that this canonical path names,
    // by path or by file identity.
    bool isPathOpen(const Text& canonical) const;
    CanonicalName canonicalPath(const Text& name, Where where = Where::current()) const;

    void readNext(int number, std::span<std::uint8_t> buffer, Where where = Where::current());
    void writeAt(int number, std::int32_t position, std::span<const std::uint8_t> bytes,
                 Where where = Where::current());
    // The same transfers, telling in `done`, also when they raise, how many
    // bytes from the front they moved before they stopped: all they moved, or
    // those in front of the byte where they failed. The byte that would carry
    // the position past its largest value is such a failing byte: a write puts
    // nothing from it on into the file.
    void readNext(int number, std::span<std::uint8_t> buffer, std::size_t& done,
                  Where where = Where::current());
    void writeAt(int number, std::int32_t position, std::span<const std::uint8_t> bytes,
                 std::size_t& done, Where where = Where::current());
    void setPosition(int number, std::int32_t position, Where where = Where::current());
    std::int32_t lastPosition(int number, Where where = Where::current()) const;
    bool atEnd(int number, Where where = Where::current()) const;
    // LineReader's readLine and atEnd on a line-reading channel; error 54 on
    // a byte-mode one.
    Text readLine(int number, Where where = Where::current());
    bool atEndOfLines(int number, Where where = Where::current());
    // The file the channel holds, whatever name it was opened by.
    FileIdentity identity(int number, Where where = Where::current()) const;
    // The handle of the open channel under a number, for the calls on its
    // file that ChannelFiles makes; error 52 when there is none, 54 when it
    // is not in byte mode and `byteMode` is asked.
    FileHandle handle(int number, bool byteMode, Where where = Where::current());
    FileSystem& fileSystem() const { return fs_; }

  private:
    struct Channel;

    // The open channel under a number; error 52 when there is none.
    Channel& channel(int number, Where where);
    const Channel& channel(int number, Where where) const;
    Channel& byteChannel(int number, Where where);
    LineReader& lines(int number, Where where);
    FileHandle openByteMode(const Text& path, Where where);
    // The file a byte-mode open did not find, made empty.
    void createEmpty(const Text& path, Where where);
    FileHandle openLineMode(const Text& path, Where where);
    void closeQuietly(FileHandle handle);

    FileSystem& fs_;
    std::array<std::unique_ptr<Channel>, maxChannel + 1> channels_;
};

// Just past the last byte a channel reaches: the 0-based offset of the
// largest position a channel takes.
inline constexpr std::int64_t channelReach = 2147483647;

// The 1-based channel position of a 0-based offset; error 63 beyond the
// largest position a channel takes.
std::int32_t positionOf(std::int64_t offset, Where where = Where::current());

}  // namespace quillfader
