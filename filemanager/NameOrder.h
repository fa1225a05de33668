// The order in which the file manager's closing box lists files: by name,
// as a file manager sorts a folder, so that "file 2" comes before "file 10".
#pragma once

#include <string_view>

namespace filemanager {

// True when `left` comes before `right` by name. The names are compared as
// given (UTF-8), from their start: a run of ASCII digits against a run of
// digits by the number it spells, whatever its length; ASCII letters
// without regard to case; every other character by its code point (UTF-8's
// byte order), so other scripts keep their capitals apart from their small
// letters. Names that this leaves equal ("file 02", "file 2", "File 2")
// come in the order of their bytes, so that no two names tie.
bool ComesFirstByName(std::string_view left, std::string_view right);

}  // namespace filemanager
