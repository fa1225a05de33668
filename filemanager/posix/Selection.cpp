// Linux file managers pass the whole selection to one program, so it never
// grows.
#include "filemanager/Selection.h"

#include "filemanager/WholeSelection.h"

namespace filemanager {

std::unique_ptr<Selection> GatherSelection(const std::string&, const std::vector<std::string>& files) {
    return std::make_unique<WholeSelection>(files);
}

}  // namespace filemanager
