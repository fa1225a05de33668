// Where a command reads and writes: the chosen file or standard input, the
// chosen path with the command's suffix or standard output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/rtl/RecordFile.h"

namespace commands {

// The window always uses the chosen file and the chosen path with the
// command's suffix; a console can name its standard streams instead. The
// chosen path still names the source in the texts shown.
enum class SourceEndpoint { ChosenFile, StandardInput };
enum class OutputEndpoint { SuffixedFile, StandardOutput };
struct Endpoints {
    SourceEndpoint source = SourceEndpoint::ChosenFile;
    OutputEndpoint output = OutputEndpoint::SuffixedFile;
};

// Both are opened through `files`, the file system the command works on.

// The source, open for reading. Standard input that is a stream (a pipe, a
// terminal) is copied first to a temporary file, which is gone when it is
// closed, where the body needs the size: the copy stops with "File too
// large" once it is longer than `largestSource` bytes.
rtl::RecordFile OpenSource(rtl::FileSystem& files, const std::string& path, unsigned recordSize,
                           SourceEndpoint endpoint, bool needsSize, std::uint64_t largestSource);

// The output, created for writing: never `source` itself nor one of `busy`.
rtl::RecordFile CreateOutput(rtl::FileSystem& files, const std::string& path, unsigned recordSize,
                             const rtl::RecordFile& source, OutputEndpoint endpoint,
                             const std::vector<const rtl::RecordFile*>& busy);

}  // namespace commands
