// Where the programs of one selection meet on Windows: the name of the
// gathering pipe of this user's session for a command. Each program that
// hands files over connects to it, writes them in one message (UTF-8, each
// followed by a zero byte) and reads one byte, 'T', once they are the
// job's.
#pragma once

#include <optional>
#include <string>

namespace filemanager {

// `\\.\pipe\MorvekCoDec-selection-SESSION-SID-COMMAND`; nothing when this
// program's user or session cannot be told.
std::optional<std::wstring> GatheringPipeName(const std::string& command);

}  // namespace filemanager
