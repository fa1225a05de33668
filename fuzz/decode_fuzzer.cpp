// Decrypts each input through the real command frame and compares the
// output bytes and the box text with the record-by-record reference decoder;
// any difference aborts. Each input is decoded as it is, and some also
// after a lead of zero cells that puts their cells across the decoder's
// first read block, where cells carried between blocks could go astray.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "commands/CommandFrame.h"
#include "commands/DecoderPool.h"
#include "tests/support/ReferenceDecoder.h"
#include "tests/support/ScriptedWindow.h"
#include "tests/support/TestFiles.h"

using namespace testing_support;

namespace {

// The cells the decoder reads at once.
constexpr std::size_t kReadCells = commands::kBlockShape.CellsPerRead();

[[noreturn]] void Mismatch(const char* what, const std::string& expected, const std::string& actual) {
    std::fprintf(stderr, "decoder and reference differ in %s\n  reference: %s\n  decoder:   %s\n", what,
                 expected.c_str(), actual.c_str());
    std::abort();
}

std::string Describe(const Bytes& bytes) {
    std::string text = std::to_string(bytes.size()) + " bytes:";
    for (std::size_t i = 0; i < bytes.size() && i < 32; ++i) text += " " + std::to_string(bytes[i]);
    return text;
}

void DecodeAndCompare(const std::string& path, const Bytes& coded) {
    WriteBytes(path, coded);
    ScriptedWindow window;
    window.WillChoose(path);
    commands::RunCommand(commands::DecryptCommand(), rtl::SystemFileSystem(), window);

    const DecodeOutcome expected = ReferenceDecode(coded);
    const std::string expectedText = expected.failure.empty()
                                         ? commands::SuccessText(commands::DecryptCommand(), path)
                                         : commands::kFatalErrorPrefix + expected.failure;
    const std::string shownText = window.shown.size() == 1 ? window.shown[0].text : "no single box";
    if (shownText != expectedText) Mismatch("the box", expectedText, shownText);
    const Bytes output = ReadBytes(path + commands::DecryptCommand().outputSuffix);
    if (output != expected.output) Mismatch("the output", Describe(expected.output), Describe(output));
}

}  // namespace

// Every input is written to a file and decoded into another, so the
// scratch folder goes to memory where the machine has it.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (std::filesystem::is_directory("/dev/shm")) ::setenv("TMPDIR", "/dev/shm", 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const TempDir dir;
    static const std::string path = dir.File("input_coded");
    const Bytes input(data, data + size);
    DecodeAndCompare(path, input);

    // A read's worth of cells and more costs many small inputs to decode, so
    // one input in eight, by its length, also gets the lead; its length then
    // picks where within a unit the end of the decoder's first read falls.
    // The buffer is kept, as a fresh one on every run would cost more than
    // decoding.
    if (size % 8 != 0) return 0;
    static Bytes shifted;
    shifted.assign(4 * (kReadCells - size / 8 % 25), 0);
    shifted.insert(shifted.end(), input.begin(), input.end());
    DecodeAndCompare(path, shifted);
    return 0;
}
