// Drives the real main window: its layout, keys, the file dialog, the
// message boxes, and commands that run inside one another.
#include <QDir>
#include <QGroupBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWindow>
#include <memory>
#include <set>

#include "MainFormU/MainFormU.h"
#include "commands/CodedFormat.h"
#include "platform/rtl/FileSystem.h"
#include "platform/rtl/Random.h"
#include "platform/vcl/qt/QtNative.h"
#include "tests/support/FaultyFileSystem.h"
#include "tests/support/TestFiles.h"
#include "tests/window/DriverChecks.h"
#include "tests/window/ModalDriver.h"

using namespace testing_support;
using namespace window_tests;

namespace {

// Seeds from the clock are times of day in milliseconds, so never this.
constexpr std::uint64_t kUnseededMark = 1ull << 40;



// What Qt shows for the form and its controls.
QWidget* Window() { return vcl::WidgetOf(*Form1); }
// The static_casts assume the control's Qt widget really is of that class.
QGroupBox* Box(const vcl::TGroupBox* box) { return static_cast<QGroupBox*>(vcl::WidgetOf(*box)); }
QPushButton* Button(const vcl::TButton* button) { return static_cast<QPushButton*>(vcl::WidgetOf(*button)); }

// A form of one button whose resource is the test's.
class TProbeForm : public vcl::TForm {
public:
    // Reads the form from the test's resource text, binding the Button1 field and a handler that
    // does nothing. Any mistake in the text surfaces as a thrown vcl::EFormError.
    explicit TProbeForm(std::string_view resource) {
        ReadForm(resource, {vcl::Published("Button1", Button1)}, {{"Button1Click", [](vcl::TObject*) {}}});
    }
    vcl::TButton* Button1 = nullptr;
};

// QRgb includes alpha, so two pixels of the same colour but different transparency count as two
// colours.
int DistinctColours(const QImage& image) {
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) colours.insert(image.pixel(x, y));
    return static_cast<int>(colours.size());
}

}  // namespace

// Qt Test runs each private slot as a test function, calling init before it and cleanup after it;
// a slot ending in _data supplies the rows for the slot of the same name.
class WindowTest : public QObject {
    Q_OBJECT

private:
    // Waiting for the window to be exposed and then active makes later key clicks and focus checks
    // reach the form. started_ tells cleanup that there is a window to close.
    void StartWindow() {
        vcl::Application.Initialize();
        vcl::Application.CreateForm(Form1);
        Form1->Show();
        QVERIFY(QTest::qWaitForWindowExposed(Window()));
        Window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Window()));
        started_ = true;
    }

    QScrollArea* Scroller() { return Window()->findChild<QScrollArea*>(); }

    bool started_ = false;
    std::unique_ptr<TempDir> dir_;

private slots:
    void init() {
        dir_ = std::make_unique<TempDir>();
        // scalesWithTheScreenDensity calls StartWindow itself, after its skip check, so no window
        // is shown when it is skipped.
        if (QTest::currentTestFunction() != QByteArray("scalesWithTheScreenDensity")) StartWindow();
    }

    void cleanup() {
        if (started_) {
            Window()->close();
            vcl::Application.Run();  // terminated already: ends at once
        }
        // The temporary folder is removed only after the window is closed.
        started_ = false;
        dir_.reset();
    }

    void opensAtItsDesignedPlaceWithItsCaptions() {
        // These are the designed frame position and size, checked at the default font density.
        QCOMPARE(Window()->frameGeometry(), QRect(329, 234, 223, 287));
        QCOMPARE(Window()->windowTitle(), QStringLiteral("MorvekCoDec"));
        const Qt::WindowFlags flags = Window()->windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));

        const int clientWidth = Window()->width();
        // Both group boxes span the client width, and the second starts at y 57, just below the
        // first's 57-pixel height.
        QCOMPARE(Box(Form1->GroupBox1)->geometry(), QRect(0, 0, clientWidth, 57));
        QCOMPARE(Box(Form1->GroupBox2)->geometry(), QRect(0, 57, clientWidth, 56));
        QCOMPARE(Box(Form1->GroupBox1)->title(), QString());
        QCOMPARE(Box(Form1->GroupBox2)->title(), QString());
        QCOMPARE(Button(Form1->Button1)->parentWidget(), Box(Form1->GroupBox1));
        QCOMPARE(Button(Form1->Button2)->parentWidget(), Box(Form1->GroupBox2));
        QCOMPARE(Button(Form1->Button1)->geometry(), QRect(8, 16, 201, 25));
        QCOMPARE(Button(Form1->Button2)->geometry(), QRect(8, 16, 201, 25));
        QCOMPARE(Button(Form1->Button1)->text(), QStringLiteral("Расшифровать файл"));
        QCOMPARE(Button(Form1->Button2)->text(), QStringLiteral("Зашифровать файл"));
        QVERIFY(Button(Form1->Button1)->shortcut().isEmpty());
        QVERIFY(Button(Form1->Button2)->shortcut().isEmpty());
        QCOMPARE(Button(Form1->Button1)->font().family(), QStringLiteral("MS Sans Serif"));
        // This is 11 pixels at the default density; scalesWithTheScreenDensity expects 14 at 120.
        QCOMPARE(QFontInfo(Button(Form1->Button1)->font()).pixelSize(), 11);
    }

    void formResourceMistakesAreReported_data() {
        QTest::addColumn<QString>("resource");
        QTest::addColumn<QString>("error");
        const auto form = [](const char* inside, const char* button = "") {
            return QStringLiteral("object Form1: TForm1\n  Color = clBtnFace\n%1  object Button1: TButton\n"
                                  "    OnClick = Button1Click\n%2  end\nend\n")
                .arg(QString::fromUtf8(inside), QString::fromUtf8(button));
        };
        QTest::newRow("well formed") << form("") << QString();
        QTest::newRow("unknown class") << form("  object Box: TPanel\n  end\n") << "line 3: no class TPanel";
        QTest::newRow("unknown setting") << form("", "    Colour = 3\n") << "line 5: no setting Colour here";
        QTest::newRow("unknown handler") << form("", "    OnClick = Button2Click\n") << "line 5: no handler Button2Click";
        QTest::newRow("unknown event") << form("", "    OnDblClick = Button1Click\n") << "line 5: no event OnDblClick here";
        QTest::newRow("other colour") << form("  Font.Color = clRed\n") << "line 3: no colour clRed for Font.Color";
        QTest::newRow("no such field")
            << QStringLiteral("object Form1: TForm1\nend\n") << "line 1: no component Button1 of its field's class";
        QTest::newRow("field of another class")
            << QStringLiteral("object Form1: TForm1\n  object Button1: TGroupBox\n  end\nend\n")
            << "line 1: no component Button1 of its field's class";
    }

    // An empty error means the resource must load and bind Button1. For any other row the thrown
    // message must read "form resource, " followed by that row's error; if such a row does not
    // throw, the QVERIFY fails instead.
    void formResourceMistakesAreReported() {
        QFETCH(QString, resource);
        QFETCH(QString, error);
        const std::string text = resource.toStdString();
        try {
            TProbeForm probe(text);
            QVERIFY(error.isEmpty());
            QCOMPARE(probe.Button1->Name, std::string("Button1"));
        } catch (const vcl::EFormError& thrown) {
            QCOMPARE(QString::fromUtf8(thrown.what()), "form resource, " + error);
        }
    }

    void showsItsOwnSixteenColourIcon() {
        const QIcon icon = Window()->windowIcon();
        // Requires a 32 by 32 image of at most 16 distinct pixel values.
        QVERIFY(icon.availableSizes().contains(QSize(32, 32)));
        const QImage image = icon.pixmap(32, 32).toImage();
        QCOMPARE(image.size(), QSize(32, 32));
        QVERIFY(DistinctColours(image) <= 16);
    }

    void scrollsVerticallyOnlyWhenTooShort_data() {
        QTest::addColumn<QSize>("clientSize");
        QTest::addColumn<bool>("verticalBar");
        // 113 is 57 plus 56, the two boxes' heights. At 112 the content no longer fits, so the
        // vertical bar appears; width alone never brings a horizontal bar.
        QTest::newRow("designed") << QSize(215, 253) << false;
        QTest::newRow("exactly both boxes") << QSize(215, 113) << false;
        QTest::newRow("one pixel short") << QSize(215, 112) << true;
        QTest::newRow("narrow") << QSize(60, 253) << false;
        QTest::newRow("narrow and short") << QSize(60, 40) << true;
        QTest::newRow("wide and short") << QSize(600, 40) << true;
    }

    void scrollsVerticallyOnlyWhenTooShort() {
        QFETCH(QSize, clientSize);
        QFETCH(bool, verticalBar);
        Window()->resize(clientSize);
        QScrollArea* scroller = Scroller();
        QVERIFY(scroller);
        // Layout changes arrive through events, hence the retrying comparisons.
        QTRY_COMPARE(scroller->verticalScrollBar()->isVisible(), verticalBar);
        QVERIFY(!scroller->horizontalScrollBar()->isVisible());
        // The boxes stretch to the viewport's width while the button keeps its designed geometry.
        QTRY_COMPARE(Box(Form1->GroupBox1)->width(), scroller->viewport()->width());
        QCOMPARE(Box(Form1->GroupBox2)->width(), scroller->viewport()->width());
        QCOMPARE(Button(Form1->Button1)->geometry(), QRect(8, 16, 201, 25));
    }

    void upperButtonHasTheFocusAndTabMovesOn() {
        // Focus starts on the upper button, and Tab cycles between the two buttons only.
        QCOMPARE(QApplication::focusWidget(), Button(Form1->Button1));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), Button(Form1->Button2));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), Button(Form1->Button1));
    }

    void keysClickTheFocusedButton_data() {
        QTest::addColumn<bool>("lowerButton");
        QTest::addColumn<int>("key");
        QTest::newRow("upper, Return") << false << int(Qt::Key_Return);
        QTest::newRow("upper, Enter") << false << int(Qt::Key_Enter);
        QTest::newRow("upper, Space") << false << int(Qt::Key_Space);
        QTest::newRow("lower, Return") << true << int(Qt::Key_Return);
        QTest::newRow("lower, Space") << true << int(Qt::Key_Space);
    }

    // Which command ran shows in the noise generator: only encrypt reseeds.
    void keysClickTheFocusedButton() {
        QFETCH(bool, lowerButton);
        QFETCH(int, key);
        // Tab moves focus from Button1 to Button2, so the key lands on the lower button.
        if (lowerButton) QTest::keyClick(Button(Form1->Button1), Qt::Key_Tab);
        // After the command, the seed differs from the mark only when encrypt reseeded, which is
        // how the test tells which button ran.
        rtl::GlobalRandom().Seed(kUnseededMark);
        ModalDriver driver;
        // Cancelling ends the command at its dialog, so the only visible effect is the dialog
        // itself.
        driver.Cancel();
        QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key));
        ExpectNothingUnexpected(driver);
        QCOMPARE(driver.dialogs.size(), 1u);
        QCOMPARE(driver.dialogs[0].title, QStringLiteral("Выберите файл"));
        QCOMPARE(rtl::GlobalRandom().SeedValue() != kUnseededMark, lowerButton);
    }

    // Three clicks run in turn: encrypt report.txt and close its box with Return; decrypt
    // report.txt_coded and close its box with Escape; then encrypt again and cancel, just to see
    // what the dialog offers. Each click returns only after its command ends, because the driver
    // answers the windows inside it.
    void bothCommandsRunThroughTheDialogAndShareItsPath() {
        const std::string source = dir_->File("report.txt");
        const Bytes bytes = RandomBytes(1000, 3);
        WriteBytes(source, bytes);
        ModalDriver driver;
        driver.Choose(Q(source));
        driver.CloseBox();
        QTest::mouseClick(Button(Form1->Button2), Qt::LeftButton);
        driver.Choose(Q(source + "_coded"));
        driver.CloseBox(Qt::Key_Escape);
        QTest::mouseClick(Button(Form1->Button1), Qt::LeftButton);
        driver.Cancel();
        QTest::mouseClick(Button(Form1->Button2), Qt::LeftButton);
        ExpectNothingUnexpected(driver);
        ExpectRoundTrip(driver, source, bytes);

        QCOMPARE(driver.dialogs.size(), 3u);
        const QRect area = Window()->screen()->availableGeometry();
        const QRect placed = driver.dialogs[0].geometry;
        // Horizontally centred, with the gap above half the gap below. For example, an area 1000
        // high and a dialog 400 high leave 600 free, split 200 above and 400 below.
        QVERIFY(qAbs(placed.center().x() - area.center().x()) <= 1);
        QVERIFY(qAbs((placed.top() - area.top()) - (area.bottom() - placed.bottom()) / 2) <= 1);
        // The first dialog offers no name; each later one opens in the folder of the name
        // remembered from the previous choice and offers that name.
        QCOMPARE(driver.dialogs[0].offered, QString());
        QCOMPARE(driver.dialogs[1].folder, Q(dir_->Path().string()));
        QCOMPARE(driver.dialogs[1].offered, QStringLiteral("report.txt"));
        QCOMPARE(driver.dialogs[2].offered, QStringLiteral("report.txt_coded"));
        // The remembered name is the last one accepted, not the one shown in the cancelled third
        // dialog.
        QCOMPARE(Q(Form1->OpenDialog1->FileName), Q(source + "_coded"));
    }

    void cancellingChangesNothing_data() {
        QTest::addColumn<bool>("lowerButton");
        QTest::newRow("decrypt") << false;
        QTest::newRow("encrypt") << true;
    }

    void cancellingChangesNothing() {
        QFETCH(bool, lowerButton);
        const std::string chosen = dir_->File("chosen.bin");
        const std::string typed = dir_->File("typed.bin");
        // The typed file exists, so the test can show that cancelling does not act on it even with
        // a real name in the field.
        WriteBytes(typed, {1, 2, 3});
        // FileName is preset so the test can check that cancelling leaves it untouched.
        Form1->OpenDialog1->FileName = chosen;
        rtl::GlobalRandom().Seed(kUnseededMark);
        ModalDriver driver;
        driver.Cancel(Q(typed));
        QTest::mouseClick(Button(lowerButton ? Form1->Button2 : Form1->Button1), Qt::LeftButton);
        ExpectNothingUnexpected(driver);

        QVERIFY(driver.boxes.empty());
        QVERIFY(!Exists(typed + "_coded"));
        QVERIFY(!Exists(typed + "_decoded"));
        QCOMPARE(Q(Form1->OpenDialog1->FileName), Q(chosen));
        QCOMPARE(rtl::GlobalRandom().SeedValue() != kUnseededMark, lowerButton);
    }

    // The toolkit's file dialog would keep its history and views in the
    // user's settings; the program keeps no settings.
    void fileDialogLeavesNoSettingsBehind() {
        // The test skips when XDG_CONFIG_HOME is unset, starts from an empty folder, and expects
        // it still empty after one encrypt.
        const QString folder = qEnvironmentVariable("XDG_CONFIG_HOME");
        if (folder.isEmpty()) QSKIP("needs XDG_CONFIG_HOME");
        QDir(folder).removeRecursively();
        QVERIFY(QDir().mkpath(folder));
        const std::string source = dir_->File("any.bin");
        WriteBytes(source, {1});
        ModalDriver driver;
        driver.Choose(Q(source));
        driver.CloseBox();
        QTest::mouseClick(Button(Form1->Button2), Qt::LeftButton);
        ExpectNothingUnexpected(driver);
        QVERIFY(QDir(folder).isEmpty());
    }

    // The program keeps no state but the remembered name: choosing a file in
    // another folder leaves the process's current folder where it was.
    void choosingAFileLeavesTheCurrentFolderAlone() {
        const QString before = QDir::currentPath();
        TempDir elsewhere;
        const std::string source = elsewhere.File("elsewhere.bin");
        WriteBytes(source, {1, 2, 3});
        ModalDriver driver;
        driver.Choose(Q(source));
        driver.CloseBox();
        QTest::mouseClick(Button(Form1->Button2), Qt::LeftButton);
        ExpectNothingUnexpected(driver);

        QCOMPARE(driver.boxes.size(), 1u);
        QCOMPARE(driver.boxes[0].caption, QStringLiteral("Information"));
        // Checks that the second temporary folder differs from the current one, so an unchanged
        // currentPath really shows the choice had no effect on it.
        QVERIFY(Q(elsewhere.Path().string()) != before);
        QCOMPARE(QDir::currentPath(), before);
    }

    void typedMissingFileGivesAnErrorBox() {
        const std::string missing = dir_->File("missing.bin");
        ModalDriver driver;
        driver.Choose(Q(missing));
        driver.CloseBox();
        QTest::mouseClick(Button(Form1->Button1), Qt::LeftButton);
        ExpectNothingUnexpected(driver);

        // Decrypting a name that does not exist shows a single error box and writes no output, yet
        // FileName still records the typed name.
        QCOMPARE(driver.boxes.size(), 1u);
        QCOMPARE(driver.boxes[0].caption, QStringLiteral("Error"));
        QCOMPARE(driver.boxes[0].text, QStringLiteral("Fatal error: File not found"));
        QVERIFY(driver.boxes[0].errorIcon);
        QVERIFY(!Exists(missing + "_decoded"));
        QCOMPARE(Q(Form1->OpenDialog1->FileName), Q(missing));
    }

    void boxIsCentredAndWrapsAtHalfTheScreen_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
        QTest::newRow("Escape") << int(Qt::Key_Escape);
    }

    void boxIsCentredAndWrapsAtHalfTheScreen() {
        QFETCH(int, key);
        // The text is 200 words joined by single spaces, too long for one line at half the
        // screen's width.
        const QString text = QStringLiteral("word ").repeated(200).trimmed();
        ModalDriver driver;
        driver.CloseBox(key);
        // MessageDlg is expected to return mrOk whichever key closed the box, Escape included.
        QCOMPARE(vcl::MessageDlg(text.toStdString(), vcl::mtInformation, {vcl::mbOK}, 0), vcl::TModalResult::mrOk);
        ExpectNothingUnexpected(driver);

        const QRect screen = Window()->screen()->geometry();
        const window_tests::SeenBox& box = driver.boxes.at(0);
        QCOMPARE(box.text, text);
        QCOMPARE(box.accessibleText, text);
        QVERIFY(!box.textScrolls);
        QCOMPARE(box.buttons, 1);
        QVERIFY(box.okIsDefault);
        // The wrapped width lies between half the screen's width minus one word's advance and half
        // the width plus one pixel.
        QVERIFY(box.textWidth <= screen.width() / 2 + 1);
        QVERIFY(box.textWidth >= screen.width() / 2 - QFontMetrics(QApplication::font()).horizontalAdvance("word "));
        // Taller than three lines of the application font, which shows the text wrapped rather
        // than scrolled.
        QVERIFY(box.textHeight > 3 * QFontMetrics(QApplication::font()).height());
        QVERIFY((box.geometry.center() - screen.center()).manhattanLength() <= 2);
    }

    void dialogsAndBoxesKeepTheNormalCursorWhileCommandsShowAWaitCursor_data() {
        QTest::addColumn<bool>("lowerButton");
        QTest::addColumn<int>("workingCursor");
        QTest::newRow("decrypt") << false << int(Qt::BusyCursor);
        QTest::newRow("encrypt") << true << int(Qt::WaitCursor);
    }

    void dialogsAndBoxesKeepTheNormalCursorWhileCommandsShowAWaitCursor() {
        QFETCH(bool, lowerButton);
        QFETCH(int, workingCursor);
        // Both commands are given the coded file; for encrypt it is simply another input.
        const std::string source = WriteCodedFile(dir_->File("data.bin"), RandomBytes(100, 5));
        // Notes the cursor shown when the command creates its output, on
        // the command's own thread: a decrypt reads its source on threads
        // of its own.
        testing_support::FaultyFileSystem files;
        std::optional<Qt::CursorShape> shape;
        bool created = false;
        files.BeforeCall(testing_support::FileCall::OpenForWriting, 1, [&] {
            created = true;
            // shape is set only when an override cursor is active, so it stays empty if the
            // command showed none.
            if (const QCursor* cursor = QApplication::overrideCursor()) shape = cursor->shape();
        });
        // Commands on Form1 then go through `files`, which runs the hook.
        Form1->Files = &files;
        ModalDriver driver;
        driver.Choose(Q(source));
        driver.CloseBox();
        QTest::mouseClick(Button(lowerButton ? Form1->Button2 : Form1->Button1), Qt::LeftButton);
        ExpectNothingUnexpected(driver);

        QVERIFY(created);
        // Decrypt is expected to show BusyCursor and encrypt WaitCursor; the dialog and the box
        // both read with no override, and none is left once the click returns.
        QCOMPARE(shape, std::optional<Qt::CursorShape>(static_cast<Qt::CursorShape>(workingCursor)));
        QVERIFY(driver.dialogs.at(0).normalCursor);
        QVERIFY(driver.boxes.at(0).normalCursor);
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    // The window answers during a decrypt: a click there runs a whole second
    // command, and the first then ends with its own path in its box.
    void commandStartedDuringADecryptRunsInsideIt() {
        const Bytes outerBytes = RandomBytes(20'000, 11);
        const std::string outer = WriteCodedFile(dir_->File("outer.bin"), outerBytes);
        const std::string inner = dir_->File("inner.bin");
        WriteBytes(inner, {7, 8, 9});
        ModalDriver driver;
        // Queue order follows the run: the outer decrypt's dialog; the click once outer_decoded
        // exists; the inner encrypt's dialog and box; and last the outer decrypt's box.
        driver.Choose(Q(outer));
        driver.WhileWorking(outer + "_decoded", [] { QTest::mouseClick(Button(Form1->Button2), Qt::LeftButton); });
        driver.Choose(Q(inner));
        driver.CloseBox();
        driver.CloseBox();
        QTest::mouseClick(Button(Form1->Button1), Qt::LeftButton);
        ExpectNothingUnexpected(driver);

        QCOMPARE(driver.boxes.size(), 2u);
        QCOMPARE(driver.boxes[0].text, "Файл " + Q(inner) + kSuccessEncrypted);
        QCOMPARE(driver.boxes[1].text, "Файл " + Q(outer) + kSuccessDecrypted);
        QCOMPARE(Contents(outer + "_decoded"), std::optional<Bytes>(outerBytes));
        QCOMPARE(Contents(inner + "_coded").value_or(Bytes()).size(), commands::coded::CodedLength(3));
        // The remembered name is the inner file's, since the inner command chose last.
        QCOMPARE(Q(Form1->OpenDialog1->FileName), Q(inner));
    }

    // Closing the window during a decrypt ends the program only once the
    // decrypt has written its whole file; its box does not wait for anyone.
    void closingDuringADecryptLetsItFinishThenEnds() {
        const Bytes bytes = RandomBytes(50'000, 13);
        const std::string coded = WriteCodedFile(dir_->File("big.bin"), bytes);
        ModalDriver driver;
        driver.Choose(Q(coded));
        bool stayedOnScreen = false;
        // stayedOnScreen records whether the window is still visible straight after close, while
        // the decrypt is still running.
        driver.WhileWorking(coded + "_decoded", [&stayedOnScreen] {
            Window()->close();
            stayedOnScreen = Window()->isVisible();
        });
        // The click is posted so that it runs inside Application.Run, which returns once the
        // program ends.
        QTimer::singleShot(0, [] { QTest::mouseClick(Button(Form1->Button1), Qt::LeftButton); });
        vcl::Application.Run();
        // The program has already ended, so cleanup must not close the window again.
        started_ = false;

        ExpectNothingUnexpected(driver);
        QVERIFY(stayedOnScreen);
        QVERIFY(driver.boxes.empty());
        QCOMPARE(Contents(coded + "_decoded"), std::optional<Bytes>(bytes));
        QCOMPARE(vcl::Application.MainForm(), nullptr);
    }

    // Closing the window during a decrypt that then fails ends the program
    // too: no box, both files closed, the output holding every byte decoded
    // before the failure.
    void closingDuringADecryptThatFailsEndsWithBothFilesClosed() {
        const Bytes bytes = RandomBytes(50'000, 17);
        // The output is expected to hold every byte except the last, and `files` must report no
        // handle still open.
        const std::string coded = WriteCutCodedFile(dir_->File("cut.bin"), bytes);
        FaultyFileSystem files;
        Form1->Files = &files;
        ModalDriver driver;
        driver.Choose(Q(coded));
        driver.WhileWorking(coded + "_decoded", [] { Window()->close(); });
        QTimer::singleShot(0, [] { QTest::mouseClick(Button(Form1->Button1), Qt::LeftButton); });
        vcl::Application.Run();
        started_ = false;

        ExpectNothingUnexpected(driver);
        QVERIFY(driver.boxes.empty());
        QCOMPARE(files.OpenHandles(), 0u);
        QCOMPARE(Contents(coded + "_decoded"), std::optional<Bytes>(Bytes(bytes.begin(), bytes.end() - 1)));
        QCOMPARE(vcl::Application.MainForm(), nullptr);
    }

    // Run with QT_FONT_DPI=120: the font keeps its size in points and the
    // controls grow with its text height; the window keeps its outer size.
    void scalesWithTheScreenDensity() {
        // init skipped StartWindow for this test, so the window starts here, after the density
        // check.
        if (qEnvironmentVariableIntValue("QT_FONT_DPI") != 120) QSKIP("needs QT_FONT_DPI=120");
        StartWindow();
        QCOMPARE(QFontInfo(Button(Form1->Button1)->font()).pixelSize(), 14);
        const int textHeight = QFontMetrics(Window()->font()).height();
        QVERIFY(textHeight > 13);
        // Scales a designed size by textHeight over 13 and rounds it; for example, a textHeight of
        // 16 turns 8 into 9.85, which rounds to 10.
        const auto scaled = [textHeight](int designed) { return qRound(designed * textHeight / 13.0); };
        // The outer frame keeps its designed size; only the contents grow.
        QCOMPARE(Window()->frameGeometry(), QRect(329, 234, 223, 287));
        QCOMPARE(Button(Form1->Button1)->geometry(), QRect(scaled(8), scaled(16), scaled(201), scaled(25)));
        QCOMPARE(Box(Form1->GroupBox1)->height(), scaled(57));
        QCOMPARE(Box(Form1->GroupBox2)->y(), scaled(57));
        QCOMPARE(Box(Form1->GroupBox2)->height(), scaled(56));
    }
};

int main(int argc, char* argv[]) {
    // qExec parses the command line, so Qt Test options such as test function names apply.
    WindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "WindowTest.moc"
