// The in-memory kernels alone: source bytes turned into cells, and cells
// turned back into bytes, on blocks of the size the commands use.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "commands/CodedFormat.h"
#include "platform/rtl/Random.h"

namespace {

using commands::coded::kCellsPerByte;
using commands::coded::kUnitBytes;

// Each iteration codes 16384 source bytes, which fill 16384 * kUnitBytes coded bytes.
constexpr std::size_t kBlockBytes = 1 << 14;

std::vector<std::uint8_t> SourceBlock() {
    // A fixed seed, so every run times the same bytes.
    rtl::RandomGenerator generator(2024);
    std::vector<std::uint8_t> bytes(kBlockBytes);
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(generator.Next());
    return bytes;
}

void EncodeBytes(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes = SourceBlock();
    std::vector<std::uint8_t> cells(kBlockBytes * kUnitBytes);
    rtl::RandomGenerator noise(7);
    for (auto _ : state) {
        commands::coded::EncodeBytes(bytes.data(), bytes.size(), noise, cells.data());
        // Keeps the compiler from treating the encoded cells as unused and dropping the call.
        benchmark::DoNotOptimize(cells.data());
        benchmark::ClobberMemory();
    }
    // Throughput is counted in source bytes, and the extra counter gives the rate of coded bytes,
    // kUnitBytes for each source byte.
    const auto sourceBytes = static_cast<double>(state.iterations() * kBlockBytes);
    state.SetBytesProcessed(static_cast<std::int64_t>(sourceBytes));
    state.counters["coded_bytes/s"] = benchmark::Counter(sourceBytes * kUnitBytes, benchmark::Counter::kIsRate);
}
BENCHMARK(EncodeBytes);

void DecodeUnits(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes = SourceBlock();
    std::vector<std::uint8_t> cells(kBlockBytes * kUnitBytes);
    rtl::RandomGenerator noise(7);
    // The cells are encoded once, before timing, so only decoding is measured.
    commands::coded::EncodeBytes(bytes.data(), bytes.size(), noise, cells.data());
    std::vector<std::uint8_t> decoded(kBlockBytes);
    for (auto _ : state) {
        // kBlockBytes is passed as a count of units, each decoding to one byte, so the whole cell
        // buffer is read back.
        commands::coded::DecodeUnits(cells.data(), kBlockBytes, decoded.data());
        benchmark::DoNotOptimize(decoded.data());
        benchmark::ClobberMemory();
    }
    const auto units = static_cast<double>(state.iterations() * kBlockBytes);
    // Items are cells, kCellsPerByte for each unit decoded.
    state.SetItemsProcessed(static_cast<std::int64_t>(units * kCellsPerByte));
    state.counters["coded_bytes/s"] = benchmark::Counter(units * kUnitBytes, benchmark::Counter::kIsRate);
}
BENCHMARK(DecodeUnits);

}  // namespace

BENCHMARK_MAIN();
