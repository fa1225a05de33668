/*
 * Fills a small disk's folder with a filler file until a write fails, then shrinks the filler to
 * leave about the asked bytes free.
 */
#include "tests/support/SmallDisk.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "tests/support/TestFiles.h"

namespace testing_support {

std::string SmallDisk::File(const std::string& name) const {
    return Utf8FromPath(PathFromUtf8(folder_) / PathFromUtf8(name));
}

void SmallDisk::FillLeaving(std::size_t bytes) const {
    const std::string filler = File("filler");
    {
        std::ofstream file(PathFromUtf8(filler), std::ios::binary);
        const std::string block(1 << 16, '\xAA');
        // The loop stops at the first failing write; the file closes at this block's end, so its
        // size is final before it is measured.
        while (file.write(block.data(), static_cast<std::streamsize>(block.size()))) {
        }
    }
    const std::uintmax_t stored = std::filesystem::file_size(PathFromUtf8(filler));
    if (stored <= bytes) throw std::runtime_error("the disk had no room to fill");
    std::filesystem::resize_file(PathFromUtf8(filler), stored - bytes);
}

}  // namespace testing_support
