// Drives the program that the file manager starts, in this process: each
// command line as a desktop entry gives it, the boxes it ends with, its
// progress window, Cancel at chosen points of a command and of a
// selection, and a command whose thread cannot start.
#include <filesystem>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <grp.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QAccessible>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QLabel>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>

#include "commands/CodedFormat.h"
#include "commands/Commands.h"
#include "filemanager/FileManagerFrontEnd.h"
#include "platform/rtl/Random.h"
#include "platform/vcl/Forms.h"
#include "tests/filemanager/HeldCommand.h"
#include "tests/filemanager/LongSelection.h"
#include "tests/support/TestFiles.h"
#include "tests/window/DriverChecks.h"
#include "tests/window/ModalDriver.h"

using namespace testing_support;
using namespace window_tests;

namespace {

// The arguments that the desktop entry `name` gives the program for
// `files`: its Exec line without the program, %F standing for the files.
std::vector<std::string> ExecArguments(const QString& name, const std::vector<std::string>& files) {
    QFile entry(QStringLiteral(MORVEK_DESKTOP_ENTRIES "/") + name);
    if (!entry.open(QIODevice::ReadOnly)) return {};
    const QRegularExpression exec(QStringLiteral("^Exec=(.*)$"), QRegularExpression::MultilineOption);
    const QStringList words = exec.match(QString::fromUtf8(entry.readAll())).captured(1).split(u' ');
    std::vector<std::string> arguments;
    for (const QString& word : words.mid(1)) {
        if (word == QStringLiteral("%F"))
            arguments.insert(arguments.end(), files.begin(), files.end());
        else
            arguments.push_back(word.toStdString());
    }
    return arguments;
}

// The progress window while it is on screen.
QWidget* ProgressWindow() {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->findChild<QProgressBar*>(QStringLiteral("ProgressBar"))) return window;
    return nullptr;
}

// What the progress window showed.
struct ShownProgress {
    QString heading;
    QString barName;
    int bar = -1;
};

// Once the progress window shows: notes what it shows in `shown`, then
// Cancel, which closes it at once, while the command is still held; then
// the command goes on.
// `afterCancel` runs before the command goes on.
void CancelThenRelease(filemanager_tests::HeldCommand& held, ShownProgress& shown,
                       const std::function<void()>& afterCancel = {}) {
    QVERIFY(QTest::qWaitFor([] { return ProgressWindow() != nullptr; }, 10'000));
    const auto* bar = ProgressWindow()->findChild<QProgressBar*>(QStringLiteral("ProgressBar"));
    shown = {ProgressWindow()->findChild<QLabel*>(QStringLiteral("ProgressHeading"))->text(), bar->accessibleName(),
             bar->value()};
    QTest::mouseClick(ProgressWindow()->findChild<QPushButton*>(QStringLiteral("Cancel")), Qt::LeftButton);
    QVERIFY(!ProgressWindow());
    if (afterCancel) afterCancel();
    held.Release();
}

// Makes the progress window fail as it is shown, as a window that the
// system cannot make.
class ProgressWindowThatCannotBeMade : public QObject {
public:
    ProgressWindowThatCannotBeMade() { qApp->installEventFilter(this); }
    ~ProgressWindowThatCannotBeMade() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(object);
        if (event->type() == QEvent::Show && widget && widget->isWindow() &&
            widget->findChild<QProgressBar*>(QStringLiteral("ProgressBar")))
            throw std::runtime_error("The window cannot be made");
        return false;
    }
};

// A selection whose files the test makes arrive while its job runs, as
// the programs of a Windows selection do; it ends as soon as the job has
// run every file that arrived.
class ArrivingSelection final : public filemanager::Selection {
public:
    explicit ArrivingSelection(std::vector<std::string> files) : files_(std::move(files)) {}

    void Arrive(const std::string& file) {
        const std::lock_guard lock(mutex_);
        files_.push_back(file);
    }

    std::size_t Count() const override {
        const std::lock_guard lock(mutex_);
        return files_.size();
    }
    std::string File(std::size_t index) const override {
        const std::lock_guard lock(mutex_);
        return files_[index];
    }
    bool CanGrow() const override { return true; }
    bool AwaitMore(std::size_t count) override { return count < Count(); }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> files_;
};

// The progress window's heading once it shows `heading`, or whatever it
// shows when the time is up.
QString HeadingOnceItShows(const QString& heading) {
    const auto shown = [] {
        return ProgressWindow() ? ProgressWindow()->findChild<QLabel*>(QStringLiteral("ProgressHeading"))->text()
                                : QString();
    };
    return QTest::qWaitFor([&] { return shown() == heading; }, 10'000) ? heading : shown();
}

// What is in place of the output before a command that is cancelled.
enum class Earlier { Nothing, File, LinkToAFile };

// Set for the one run of this program, apart from the others, in which it
// gives up its privileges.
constexpr char kUnprivilegedRun[] = "MORVEK_UNPRIVILEGED_RUN";

}  // namespace

Q_DECLARE_METATYPE(Earlier)

class FileManagerTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TempDir> dir_;

private slots:
    void init() {
        dir_ = std::make_unique<TempDir>();
        vcl::Application.Initialize();
    }

    void cleanup() {
        vcl::Application.Run();  // no form: stops the toolkit at once
        dir_.reset();
    }

    void desktopEntriesEncryptAndDecryptAsTheWindowDoes() {
        const std::string source = dir_->File("report.txt");
        const Bytes bytes = RandomBytes(1000, 3);
        WriteBytes(source, bytes);
        ModalDriver driver;
        driver.CloseBox();
        driver.CloseBox(Qt::Key_Escape);
        QCOMPARE(filemanager::RunFrontEnd(ExecArguments(QStringLiteral("morvekcodec-encrypt.desktop"), {source}),
                                          rtl::SystemFileSystem()),
                 0);
        QCOMPARE(filemanager::RunFrontEnd(
                     ExecArguments(QStringLiteral("morvekcodec-decrypt.desktop"), {source + "_coded"}),
                     rtl::SystemFileSystem()),
                 0);
        ExpectNothingUnexpected(driver);
        ExpectRoundTrip(driver, source, bytes);
    }

    void aFailureShowsTheWindowsErrorBox() {
        const std::string missing = dir_->File("missing.txt");
        ModalDriver driver;
        driver.CloseBox();
        QCOMPARE(filemanager::RunFrontEnd({"encrypt", missing}, rtl::SystemFileSystem()), 1);
        ExpectNothingUnexpected(driver);
        QCOMPARE(driver.boxes.size(), 1u);
        QCOMPARE(driver.boxes[0].caption, QStringLiteral("Error"));
        QCOMPARE(driver.boxes[0].text, QStringLiteral("Fatal error: File not found"));
        QVERIFY(driver.boxes[0].errorIcon);
        QVERIFY(!Exists(missing + "_coded"));
    }

    void severalFilesEndWithOneBoxListingEach() {
        const std::string first = dir_->File("a.txt");
        const std::string missing = dir_->File("b.txt");
        const std::string last = dir_->File("c.txt");
        WriteBytes(first, RandomBytes(10, 1));
        WriteBytes(last, RandomBytes(20, 2));
        ModalDriver driver;
        driver.CloseBox();
        QCOMPARE(filemanager::RunFrontEnd({"encrypt", first, missing, last}, rtl::SystemFileSystem()), 1);
        ExpectNothingUnexpected(driver);
        QCOMPARE(driver.boxes.size(), 1u);
        QCOMPARE(driver.boxes[0].caption, QStringLiteral("Error"));
        QCOMPARE(driver.boxes[0].text, "Файл " + Q(first) + kSuccessEncrypted + "\n" + Q(missing) +
                                           ": Fatal error: File not found\n" + "Файл " + Q(last) + kSuccessEncrypted);
        QVERIFY(Exists(first + "_coded") && Exists(last + "_coded"));
    }

    void aHundredFilesEndInOneBoxThatFitsTheScreenInNameOrder_data() {
        QTest::addColumn<bool>("oneMissing");
        QTest::newRow("every file done") << false;
        QTest::newRow("one file missing") << true;
    }

    void aHundredFilesEndInOneBoxThatFitsTheScreenInNameOrder() {
        QFETCH(bool, oneMissing);
        const filemanager_tests::LongSelection selection(*dir_, oneMissing);
        std::vector<std::string> args{"encrypt"};
        args.insert(args.end(), selection.files.begin(), selection.files.end());
        ModalDriver driver;
        driver.CloseBox();
        QCOMPARE(filemanager::RunFrontEnd(args, rtl::SystemFileSystem()), oneMissing ? 1 : 0);
        ExpectNothingUnexpected(driver);
        QCOMPARE(driver.boxes.size(), 1u);
        const SeenBox& box = driver.boxes[0];
        QCOMPARE(box.caption, oneMissing ? QStringLiteral("Error") : QStringLiteral("Information"));
        QVERIFY(oneMissing ? box.errorIcon : box.informationIcon);
        QCOMPARE(box.text, Q(selection.boxText));
        QCOMPARE(box.accessibleText, box.text);
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QVERIFY2(screen.contains(box.geometry), qPrintable(QStringLiteral("the box at %1,%2 %3x%4")
                                                               .arg(box.geometry.x())
                                                               .arg(box.geometry.y())
                                                               .arg(box.geometry.width())
                                                               .arg(box.geometry.height())));
        QVERIFY(screen.contains(box.okGeometry));
        QVERIFY(box.textScrolls);
    }

    void aCommandLineWithoutCommandOrFileIsExplained_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("nothing") << QStringList();
        QTest::newRow("unknown command") << QStringList{QStringLiteral("shred"), QStringLiteral("x")};
        QTest::newRow("no file") << QStringList{QStringLiteral("decrypt")};
    }

    void aCommandLineWithoutCommandOrFileIsExplained() {
        QFETCH(QStringList, arguments);
        std::vector<std::string> args;
        for (const QString& argument : arguments) args.push_back(argument.toStdString());
        ModalDriver driver;
        driver.CloseBox();
        QCOMPARE(filemanager::RunFrontEnd(args, rtl::SystemFileSystem()), 2);
        ExpectNothingUnexpected(driver);
        QCOMPARE(driver.boxes.size(), 1u);
        QCOMPARE(driver.boxes[0].text,
                 QStringLiteral("Usage: morvekcodec-filemanager encrypt|decrypt FILE..."));
    }

    void cancelLeavesNoOutputAndTheSourceUntouched_data() {
        QTest::addColumn<bool>("encrypt");
        QTest::newRow("encrypt") << true;
        QTest::newRow("decrypt") << false;
    }

    void cancelLeavesNoOutputAndTheSourceUntouched() {
        QFETCH(bool, encrypt);
        filemanager_tests::HeldCommand held(*dir_, encrypt);

        QString shownText;
        int shownBar = -1;
        int shownEnd = -1;
        ModalDriver driver;
        driver.WhileWorking(held.output, [&] {
            QVERIFY(QTest::qWaitFor([] { return ProgressWindow() != nullptr; }, 10'000));
            QWidget* window = ProgressWindow();
            QCOMPARE(window->windowTitle(), QStringLiteral("MorvekCoDec"));
            shownText = window->findChild<QLabel*>(QStringLiteral("ProgressText"))->toolTip();
            // As a screen reader reads the bar: its value and its end.
            QAccessibleValueInterface* value =
                QAccessible::queryAccessibleInterface(window->findChild<QProgressBar*>(QStringLiteral("ProgressBar")))
                    ->valueInterface();
            shownBar = value->currentValue().toInt();
            shownEnd = value->maximumValue().toInt();
            QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("Cancel")), Qt::LeftButton);
            held.Release();
        });
        QCOMPARE(filemanager::RunFrontEnd({encrypt ? "encrypt" : "decrypt", held.source}, held.Files()), 1);
        ExpectNothingUnexpected(driver);
        QCOMPARE(shownText, Q(held.source));
        // In percent, as the bar shows it.
        QCOMPARE(shownEnd, 100);
        QVERIFY(shownBar > 0 && shownBar < 100);
        QVERIFY(driver.boxes.empty());
        QVERIFY(!Exists(held.output));
        QCOMPARE(ReadBytes(held.source), held.before);
        QVERIFY(!ProgressWindow());
    }

    void cancelTakesBackOnlyWhatTheCommandWrote_data() {
        QTest::addColumn<bool>("encrypt");
        QTest::addColumn<bool>("beforeTheOutputIsOpened");
        QTest::addColumn<Earlier>("earlier");
        QTest::newRow("encrypt midway") << true << false << Earlier::Nothing;
        QTest::newRow("decrypt midway, over an earlier output") << false << false << Earlier::File;
        QTest::newRow("encrypt midway, through a link") << true << false << Earlier::LinkToAFile;
        QTest::newRow("decrypt through a link") << false << false << Earlier::LinkToAFile;
        QTest::newRow("encrypt before its output") << true << true << Earlier::File;
        QTest::newRow("decrypt before its output") << false << true << Earlier::LinkToAFile;
    }

    void cancelTakesBackOnlyWhatTheCommandWrote() {
        QFETCH(bool, encrypt);
        QFETCH(bool, beforeTheOutputIsOpened);
        QFETCH(Earlier, earlier);
        // Before the output is opened: while the source is looked at.
        filemanager_tests::HeldCommand held(*dir_, encrypt,
                                            beforeTheOutputIsOpened ? FileCall::Status : FileCall::Read,
                                            beforeTheOutputIsOpened ? 1 : 2);
        const std::string earlierFile = dir_->File("earlier");
        const Bytes earlierBytes = RandomBytes(40, 9);
        if (earlier != Earlier::Nothing) WriteBytes(earlierFile, earlierBytes);
        if (earlier == Earlier::File) std::filesystem::rename(earlierFile, held.output);
        if (earlier == Earlier::LinkToAFile) std::filesystem::create_symlink(earlierFile, held.output);

        ModalDriver driver;
        ShownProgress shown;
        driver.WhileWorking(held.source, [&] { CancelThenRelease(held, shown); });
        QCOMPARE(filemanager::RunFrontEnd({encrypt ? "encrypt" : "decrypt", held.source}, held.Files()), 1);
        const QString heading = encrypt ? QStringLiteral("Encrypting") : QStringLiteral("Decrypting");
        QCOMPARE(shown.heading, heading);
        QCOMPARE(shown.barName, heading);
        ExpectNothingUnexpected(driver);
        QVERIFY(driver.boxes.empty());
        QCOMPARE(ReadBytes(held.source), held.before);
        // What the command wrote is gone or empty; a link that led there stays.
        const Bytes left = beforeTheOutputIsOpened ? earlierBytes : Bytes();
        switch (earlier) {
        case Earlier::Nothing: QVERIFY(!Exists(held.output)); break;
        case Earlier::File: QCOMPARE(ReadBytes(held.output), left); break;
        case Earlier::LinkToAFile:
            QVERIFY(std::filesystem::is_symlink(held.output));
            QCOMPARE(ReadBytes(earlierFile), left);
            break;
        }
    }

    void cancelInASelectionStopsEveryFileAfterIt_data() {
        QTest::addColumn<bool>("inTheFinalSync");
        QTest::newRow("during the first file's final sync") << true;
        QTest::newRow("during the second file") << false;
    }

    // The held file is the first of three, or the second of two.
    void cancelInASelectionStopsEveryFileAfterIt() {
        QFETCH(bool, inTheFinalSync);
        const std::string small = dir_->File("small.txt");
        const std::string last = dir_->File("last.txt");
        WriteBytes(small, RandomBytes(10, 10));
        WriteBytes(last, RandomBytes(10, 11));
        // A small file is read in one call: the second file's second read.
        filemanager_tests::HeldCommand held(*dir_, true, inTheFinalSync ? FileCall::Sync : FileCall::Read,
                                            inTheFinalSync ? 1 : 3);
        const std::vector<std::string> files =
            inTheFinalSync ? std::vector{held.source, small, last} : std::vector{small, held.source};

        ModalDriver driver;
        ShownProgress shown;
        driver.WhileWorking(held.output, [&] { CancelThenRelease(held, shown); });
        driver.CloseBox();
        std::vector<std::string> args{"encrypt"};
        args.insert(args.end(), files.begin(), files.end());
        QCOMPARE(filemanager::RunFrontEnd(args, held.Files()), 1);
        ExpectNothingUnexpected(driver);

        QCOMPARE(driver.boxes.size(), 1u);
        QCOMPARE(driver.boxes[0].caption, QStringLiteral("Information"));
        if (inTheFinalSync) {
            // Whole and on the disk by then: kept and reported; the files
            // cancelled after it, by name.
            QCOMPARE(driver.boxes[0].text, "Файл " + Q(held.source) + kSuccessEncrypted + "\n" + Q(last) +
                                               ": Cancelled\n" + Q(small) + ": Cancelled");
            QCOMPARE(shown.heading, QStringLiteral("Encrypting 1 of 3"));
            QCOMPARE(Contents(held.output).value_or(Bytes()).size(),
                     commands::coded::CodedLength(held.before.size()));
            QVERIFY(!Exists(small + "_coded") && !Exists(last + "_coded"));
        } else {
            QCOMPARE(driver.boxes[0].text,
                     "Файл " + Q(small) + kSuccessEncrypted + "\n" + Q(held.source) + ": Cancelled");
            // The bar runs over the whole selection: the first file is done.
            QCOMPARE(shown.heading, QStringLiteral("Encrypting 2 of 2"));
            QVERIFY(shown.bar >= 50 && shown.bar < 100);
            QVERIFY(Exists(small + "_coded"));
            QVERIFY(!Exists(held.output));
        }
    }

    // Cancel in the first file's final sync, which that file outlives: no
    // command starts after it. One that did would seed the noise generator
    // anew, as every encrypt does as it starts.
    void noCommandStartsAfterCancel() {
        const std::string small = dir_->File("small.txt");
        WriteBytes(small, RandomBytes(10, 13));
        filemanager_tests::HeldCommand held(*dir_, true, FileCall::Sync, 1);
        constexpr std::uint64_t kSeedAtCancel = 0xC0FFEE0000000001;

        ModalDriver driver;
        ShownProgress shown;
        driver.WhileWorking(held.output, [&] {
            CancelThenRelease(held, shown, [] { rtl::GlobalRandom().Seed(kSeedAtCancel); });
        });
        driver.CloseBox();
        QCOMPARE(filemanager::RunFrontEnd({"encrypt", held.source, small}, held.Files()), 1);
        ExpectNothingUnexpected(driver);
        QCOMPARE(driver.boxes.size(), 1u);
        QCOMPARE(driver.boxes[0].text, "Файл " + Q(held.source) + kSuccessEncrypted + "\n" + Q(small) + ": Cancelled");
        QCOMPARE(rtl::GlobalRandom().SeedValue(), kSeedAtCancel);
        QVERIFY(!Exists(small + "_coded"));
    }

    // The window fails while the command runs, which it outlasts by far:
    // the command is stopped as by Cancel, and the failure is shown.
    void aProgressWindowThatCannotBeMadeShowsTheFailure() {
        const std::string source = dir_->File("large.bin");
        const Bytes bytes = RandomBytes(2 << 20, 14);
        WriteBytes(source, bytes);
        FaultyFileSystem files;
        for (int read = 2; read <= 64; ++read)
            files.BeforeCall(FileCall::Read, read, [] { std::this_thread::sleep_for(std::chrono::milliseconds(100)); });

        const ProgressWindowThatCannotBeMade failing;
        ModalDriver driver;
        driver.CloseBox();
        QCOMPARE(filemanager::RunFrontEnd({"encrypt", source}, files), 1);
        ExpectNothingUnexpected(driver);
        QCOMPARE(driver.boxes.size(), 1u);
        QCOMPARE(driver.boxes[0].caption, QStringLiteral("Error"));
        QCOMPARE(driver.boxes[0].text, QStringLiteral("Fatal error: The window cannot be made"));
        QVERIFY(!Exists(source + "_coded"));
        QCOMPARE(ReadBytes(source), bytes);
        QCOMPARE(files.OpenHandles(), 0u);
    }

    // A file that arrives while the job's first file is at work joins the
    // job: the heading's count grows, and one box lists both.
    void aFileArrivingWhileTheJobRunsJoinsIt() {
        const std::string later = dir_->File("later.txt");
        WriteBytes(later, RandomBytes(10, 13));
        filemanager_tests::HeldCommand held(*dir_, true);
        ArrivingSelection selection({held.source});
        ModalDriver driver;
        QString before, after;
        driver.WhileWorking(held.source, [&] {
            before = HeadingOnceItShows(QStringLiteral("Encrypting"));
            selection.Arrive(later);
            after = HeadingOnceItShows(QStringLiteral("Encrypting 1 of 2"));
            held.Release();
        });
        driver.CloseBox();
        QCOMPARE(filemanager::RunSelection(commands::EncryptCommand(), selection, held.Files()), 0);
        ExpectNothingUnexpected(driver);
        QCOMPARE(before, QStringLiteral("Encrypting"));
        QCOMPARE(after, QStringLiteral("Encrypting 1 of 2"));
        QCOMPARE(driver.boxes.size(), 1u);
        QCOMPARE(driver.boxes[0].text,
                 "Файл " + Q(held.source) + kSuccessEncrypted + "\n" + "Файл " + Q(later) + kSuccessEncrypted);
        QVERIFY(Exists(held.output) && Exists(later + "_coded"));
    }

    // A file that arrives once Cancel was pressed is reported cancelled in
    // the job's box, and never run.
    void aFileArrivingAfterCancelIsReportedCancelled() {
        const std::string small = dir_->File("small.txt");
        const std::string late = dir_->File("late.txt");
        WriteBytes(small, RandomBytes(10, 14));
        WriteBytes(late, RandomBytes(10, 15));
        // A small file is read in one call: the second file's second read.
        filemanager_tests::HeldCommand held(*dir_, true, FileCall::Read, 3);
        ArrivingSelection selection({small, held.source});
        ModalDriver driver;
        driver.WhileWorking(held.output, [&] {
            QVERIFY(QTest::qWaitFor([] { return ProgressWindow() != nullptr; }, 10'000));
            QTest::mouseClick(ProgressWindow()->findChild<QPushButton*>(QStringLiteral("Cancel")), Qt::LeftButton);
            selection.Arrive(late);
            held.Release();
        });
        driver.CloseBox();
        QCOMPARE(filemanager::RunSelection(commands::EncryptCommand(), selection, held.Files()), 1);
        ExpectNothingUnexpected(driver);
        QCOMPARE(driver.boxes.size(), 1u);
        QCOMPARE(driver.boxes[0].text, "Файл " + Q(small) + kSuccessEncrypted + "\n" + Q(held.source) +
                                           ": Cancelled\n" + Q(late) + ": Cancelled");
        QVERIFY(!Exists(held.output) && !Exists(late + "_coded"));
    }

    // Run on its own, as an unprivileged user who may start no thread.
    void aCommandWhoseThreadCannotStartShowsTheFailure() {
        if (!qEnvironmentVariableIsSet(kUnprivilegedRun) || ::geteuid() != 0)
            QSKIP("runs only in a run of its own, as root, which it leaves");
        constexpr uid_t unprivileged = 65534;
        const std::string source = dir_->File("source.txt");
        WriteBytes(source, RandomBytes(100, 12));
        rlimit processes;
        QVERIFY(::getrlimit(RLIMIT_NPROC, &processes) == 0);
        // Only the soft limit, so that it can be lifted again at the end
        // for what runs at the exit (the leak checker starts a thread).
        const rlimit oneProcess{1, processes.rlim_max};
        QVERIFY(::chown(dir_->File("").c_str(), unprivileged, unprivileged) == 0);
        QVERIFY(::setgroups(0, nullptr) == 0 && ::setgid(unprivileged) == 0 && ::setuid(unprivileged) == 0);
        QVERIFY(::setrlimit(RLIMIT_NPROC, &oneProcess) == 0);

        ModalDriver driver;
        driver.CloseBox();
        QCOMPARE(filemanager::RunFrontEnd({"encrypt", source}, rtl::SystemFileSystem()), 1);
        QVERIFY(::setrlimit(RLIMIT_NPROC, &processes) == 0);
        ExpectNothingUnexpected(driver);
        QCOMPARE(driver.boxes.size(), 1u);
        QCOMPARE(driver.boxes[0].caption, QStringLiteral("Error"));
        QCOMPARE(driver.boxes[0].text, QStringLiteral("Fatal error: Resource temporarily unavailable"));
        QVERIFY(!Exists(source + "_coded"));
    }
};

// Each test starts the toolkit through the application object, as the program does.
int main(int argc, char* argv[]) {
    FileManagerTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "FileManagerTest.moc"
