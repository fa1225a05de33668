// The files of one selection in the file manager, as they arrive. Linux
// file managers start the program once with every file of the selection;
// Explorer starts it once for each file, one program after another. The
// first of those programs runs the job, and the others hand it their files
// while it runs, so that a selection runs in one progress window and ends
// in one box. Each system has its own implementation in a folder of its
// own.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace filemanager {

class Selection {
public:
    virtual ~Selection() = default;

    // How many files have arrived so far, this program's own first.
    virtual std::size_t Count() const = 0;
    // File `index` of those arrived (below Count()), in the order they came.
    virtual std::string File(std::size_t index) const = 0;
    // Whether more files may still arrive; a selection that cannot grow
    // needs no waiting for them.
    virtual bool CanGrow() const = 0;
    // Waits until more than `count` files have arrived (true), or until no
    // program arrived for a quiet time, which ends the selection (false):
    // from then on no file joins it, and a program that comes later starts
    // a job of its own. Called on one thread at a time.
    virtual bool AwaitMore(std::size_t count) = 0;
};

// The selection to run in this program for `command` ("encrypt" or
// "decrypt"), beginning with `files`; nothing when `files` went to the job
// of another program, which runs them (or reports them cancelled) in its
// own box.
std::unique_ptr<Selection> GatherSelection(const std::string& command, const std::vector<std::string>& files);

}  // namespace filemanager
