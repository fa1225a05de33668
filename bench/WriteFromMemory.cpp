// Writes BYTES bytes of cells already in memory to FILE in blocks of the
// size the commands store, then forces them to the disk: the encrypt's
// writing without its reading and coding, the machine's limit for it.
//
//   write_from_memory FILE BYTES
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t kBlockBytes = 1 << 20;

bool WriteAll(int fd, const std::uint8_t* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t done = ::write(fd, bytes, count);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return false;
        bytes += done;
        count -= static_cast<std::size_t>(done);
    }
    return true;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s FILE BYTES\n", argv[0]);
        return 2;
    }
    unsigned long long remaining = std::strtoull(argv[2], nullptr, 10);
    // Cells of noise-like values, as the coded file holds.
    std::vector<std::uint8_t> block(kBlockBytes, 0);
    for (std::size_t i = 0; i < block.size(); i += 4) block[i] = static_cast<std::uint8_t>(i / 4 % 9);

    const int fd = ::open(argv[1], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::perror(argv[1]);
        return 1;
    }
    while (remaining > 0) {
        const std::size_t count = remaining < kBlockBytes ? static_cast<std::size_t>(remaining) : kBlockBytes;
        if (!WriteAll(fd, block.data(), count)) {
            std::perror(argv[1]);
            return 1;
        }
        remaining -= count;
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
