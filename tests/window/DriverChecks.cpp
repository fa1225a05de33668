/*
 * Implements the checks that window tests run against a ModalDriver once a click has returned. One
 * check covers every run: no queued step is left and no modal window came unasked. The other
 * covers an encrypt followed by a decrypt of its coded file: the two output files, then the two
 * information boxes in the order the driver closed them.
 */
#include "tests/window/DriverChecks.h"

#include <QTest>

#include "commands/CodedFormat.h"

namespace window_tests {

// fromStdString reads the bytes as UTF-8.
QString Q(const std::string& text) { return QString::fromStdString(text); }

void ExpectNothingUnexpected(const ModalDriver& driver) {
    // The failure message joins every dismissed window's note with "; ", so all of them show at
    // once.
    QVERIFY2(driver.unexpected.empty(), qPrintable(driver.unexpected.join(QStringLiteral("; "))));
    QVERIFY(driver.Finished());
}

void ExpectRoundTrip(const ModalDriver& driver, const std::string& source, const testing_support::Bytes& bytes) {
    using testing_support::Contents;
    // A missing coded file compares as size 0 rather than failing inside the optional. Only the
    // length is checked, against CodedLength of the input size.
    QCOMPARE(Contents(source + "_coded").value_or(testing_support::Bytes()).size(),
             commands::coded::CodedLength(bytes.size()));
    QCOMPARE(Contents(source + "_coded_decoded"), std::optional<testing_support::Bytes>(bytes));
    // Box 0 belongs to the encrypt and box 1 to the decrypt, matching the order their steps were
    // queued.
    QCOMPARE(driver.boxes.size(), 2u);
    QCOMPARE(driver.boxes[0].caption, QStringLiteral("Information"));
    QCOMPARE(driver.boxes[0].text, "Файл " + Q(source) + kSuccessEncrypted);
    QVERIFY(driver.boxes[0].informationIcon);
    QCOMPARE(driver.boxes[1].caption, QStringLiteral("Information"));
    QCOMPARE(driver.boxes[1].text, "Файл " + Q(source) + "_coded" + kSuccessDecrypted);
}

}  // namespace window_tests
