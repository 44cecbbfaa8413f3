// The target book open twice, as the scan and the blanking need it: the
// scan reads through one channel and the blanking writes through the other.
#pragma once

#include <cstdint>

#include "runtime/channel_table.h"
#include "runtime/run_channels.h"

namespace quillfader {

// Opens the book as both channels. The name is looked up twice: if another
// file took it in between, the scan would read one file and the blanking
// write into the other, so that ends with error 75.
void openTargetBook(ChannelTable& channels, const Text& name, Where where = Where::current());

// Before the command file goes, which says that the book under the name is
// patched: error 75 unless the name still leads to the file the channels
// hold and that file still has the size the run left.
void confirmTargetBook(ChannelTable& channels, const Text& name, std::uint64_t size,
                       Where where = Where::current());

}  // namespace quillfader
