// Linux file managers pass the whole selection to one program.
#include "filemanager/Selection.h"

namespace filemanager {

std::optional<std::vector<std::string>> GatherSelection(const std::string&, const std::vector<std::string>& files) {
    return files;
}

}  // namespace filemanager
