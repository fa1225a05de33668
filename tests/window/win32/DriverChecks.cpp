/*
 * Checks shared by tests after a modal driver has run: that every queued step was used and no
 * stray window came, and that encrypting a file and then decrypting its coded output produced the
 * right files and two information boxes naming each file.
 */
#include "tests/window/win32/DriverChecks.h"

#include <gtest/gtest.h>

#include "commands/CodedFormat.h"
#include "platform/rtl/win32/Utf16.h"
#include "tests/support/win32/Wide.h"

namespace window_tests {

void ExpectNothingUnexpected(const ModalDriver& driver) {
    // Each stray window becomes its own non-fatal failure, so all of them are listed before the
    // step check.
    for (const std::wstring& modal : driver.unexpected) ADD_FAILURE() << "unexpected " << rtl::win32::Utf8FromWide(modal);
    EXPECT_TRUE(driver.Finished());
}

void ExpectRoundTrip(const ModalDriver& driver, const std::string& source, const testing_support::Bytes& bytes) {
    using testing_support::Contents;
    using testing_support::Wide;
    // Only the coded file's length is compared, against CodedLength of the source size; a missing
    // file counts as empty.
    EXPECT_EQ(Contents(source + "_coded").value_or(testing_support::Bytes()).size(),
              commands::coded::CodedLength(bytes.size()));
    EXPECT_EQ(Contents(source + "_coded_decoded"), std::optional<testing_support::Bytes>(bytes));
    ASSERT_EQ(driver.boxes.size(), 2u);
    EXPECT_EQ(driver.boxes[0].caption, L"Information");
    EXPECT_EQ(driver.boxes[0].text, L"Файл " + Wide(source) + kSuccessEncrypted);
    EXPECT_EQ(driver.boxes[0].icon, LoadIconW(nullptr, IDI_INFORMATION));
    EXPECT_EQ(driver.boxes[1].caption, L"Information");
    EXPECT_EQ(driver.boxes[1].text, L"Файл " + Wide(source) + L"_coded" + kSuccessDecrypted);
}

}  // namespace window_tests
