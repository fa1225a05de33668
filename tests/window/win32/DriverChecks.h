// What the window's tests and the file manager's check in what the modal
// driver saw on Windows, and the texts of the boxes they expect.
#pragma once

#include <string>

#include "tests/support/TestFiles.h"
#include "tests/window/win32/ModalDriver.h"

namespace window_tests {

inline const std::wstring kSuccessEncrypted = L" успешно зашифрован :)!";
inline const std::wstring kSuccessDecrypted = L" успешно расшифрован :)!";

// Every step was taken, and no modal window came that none expected.
void ExpectNothingUnexpected(const ModalDriver& driver);

// An encrypt of `source`, which holds `bytes`, and a decrypt of its coded
// file: their outputs, and the information box of each.
void ExpectRoundTrip(const ModalDriver& driver, const std::string& source, const testing_support::Bytes& bytes);

}  // namespace window_tests
