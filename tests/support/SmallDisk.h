// A folder on a disk of about a megabyte, for tests of a full disk. Each
// system has its own way to come by one.
#pragma once

#include <cstddef>
#include <string>

namespace testing_support {

class SmallDisk {
public:
    SmallDisk();
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    // Why there is no disk; empty when there is one.
    const std::string& Unavailable() const { return unavailable_; }
    std::string File(const std::string& name) const;

    // Fills the disk, then frees `bytes` of it again.
    void FillLeaving(std::size_t bytes) const;

private:
    std::string folder_;
    std::string unavailable_;
};

}  // namespace testing_support
