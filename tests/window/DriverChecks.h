// What the window's tests and the file manager's check in what the modal
// driver saw, and the texts of the boxes they expect.
#pragma once

#include <QString>
#include <string>

#include "tests/support/TestFiles.h"
#include "tests/window/ModalDriver.h"

namespace window_tests {

inline const QString kSuccessEncrypted = QStringLiteral(" успешно зашифрован :)!");
inline const QString kSuccessDecrypted = QStringLiteral(" успешно расшифрован :)!");

QString Q(const std::string& text);

// Every step was taken, and no modal window came that none expected.
void ExpectNothingUnexpected(const ModalDriver& driver);

// An encrypt of `source`, which holds `bytes`, and a decrypt of its coded
// file: their outputs, and the information box of each.
void ExpectRoundTrip(const ModalDriver& driver, const std::string& source, const testing_support::Bytes& bytes);

}  // namespace window_tests
