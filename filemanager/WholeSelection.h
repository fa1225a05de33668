// A selection whose files all came at once and that never grows: what a
// Linux file manager gives, or a Windows program's own files when no other
// program can join it.
#pragma once

#include "filemanager/Selection.h"

namespace filemanager {

class WholeSelection final : public Selection {
public:
    explicit WholeSelection(std::vector<std::string> files) : files_(std::move(files)) {}

    std::size_t Count() const override { return files_.size(); }
    std::string File(std::size_t index) const override { return files_[index]; }
    bool CanGrow() const override { return false; }
    bool AwaitMore(std::size_t count) override { return count < files_.size(); }

private:
    const std::vector<std::string> files_;
};

}  // namespace filemanager
