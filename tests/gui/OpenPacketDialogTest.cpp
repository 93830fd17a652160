/*
 * Puts the packet chooser through its paces on real files in a temporary home directory: a test
 * writes files and options, shows the dialog, works its controls by numeric id and reads back
 * list, name field, messages and settings. Show() stores the search path as an option before it
 * prepares the request, so whatever the dialog should find has to exist before that call.
 * Recorders for message boxes and callbacks for modal runs are likewise set up before the action
 * that needs them. init() and cleanup() give every test its own home and settings, and m_dir is
 * set anew each time.
 */
#include "setup/OpenPacketDialog.h"

#include "core/RawSettings.h"
#include "core/Settings.h"
#include "platform/QtWindowMessage.h"
#include "setup/PacketDrop.h"
#include "setup/PacketFileModel.h"
#include "support/LayoutChecks.h"
#include "support/MessageRecorder.h"
#include "support/ModalDialog.h"
#include "support/TempHome.h"
#include "support/ToolTips.h"
#include "ui/DialogUtil.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTreeView>
#include <QUrl>
#include <QtTest>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sys/stat.h>

using namespace zor;
namespace fs = std::filesystem;

namespace {

// Bit 20 of the "Toggles" option. It shares the number with other bits, so the tests expect it to
// be added beside them: 1 becomes 1048577.
constexpr std::int32_t kSortByDate = 0x00100000;

// Stands in for the main window: records the messages it receives.
class MainStandIn : public QWidget, public MessageWindow {
public:
    // The object is the main window for as long as it lives, and the destructor takes the
    // registration back so that no later message reaches a dead object. Declare it before the
    // dialog: locals go in reverse order, so the dialog is gone first.
    MainStandIn() { SetMainWindow(RegisterWindow(this, this)); }
    ~MainStandIn() override { SetMainWindow(nullptr); }
    MsgParam HandleMessage(std::uint32_t msg, MsgParam mp1, MsgParam) override {
        received.push_back({msg, mp1});
        return 0;
    }
    // Message number and first parameter, in order of arrival; the second parameter is dropped.
    std::vector<std::pair<std::uint32_t, MsgParam>> received;
};

// The cast gives null both for an unknown id and for a control of another type, and qFatal ends
// the whole run in either case. Callers can therefore use the result without a check.
template <typename T> T* Control(const QWidget* dialog, int id) {
    auto* control = qobject_cast<T*>(FindControl(dialog, id));
    if (control == nullptr) {
        qFatal("control %d missing", id);
    }
    return control;
}

} // namespace

// QtTest runs the private slots as tests in the order of their declaration, with init() and
// cleanup() around each one and around each data row.
class OpenPacketDialogTest : public QObject {
    Q_OBJECT

private:
    // Has to outlive the open settings, whose file lies in this directory; cleanup() keeps that
    // order.
    std::unique_ptr<test::TempHome> m_home;
    std::string m_dir; // the packet directory, ending in "/"

    // Files written with the default time are equally old, so a list sorted by date falls back to
    // the name among them. Tests about dates pass their own seconds.
    void Write(const std::string& name, std::size_t size, std::int64_t modified = 1700000000) {
        const std::string path = m_dir + name;
        // The stream is a temporary and closes at the end of the statement. Were it still open,
        // its last write could come after the time set below and replace it.
        std::ofstream(path, std::ios::binary) << std::string(size, 'x');
        // Access and modification time, both in whole seconds.
        const timespec times[2] = {{static_cast<time_t>(modified), 0},
                                   {static_cast<time_t>(modified), 0}};
        ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    }

    // A shown dialog whose packet list has been filled.
    std::unique_ptr<OpenPacketDialog> Show(const std::string& mailPath) {
        // The path is handed to neither the request nor the dialog as an argument, so it has to be
        // in the settings before they are made.
        WriteStringOption("Qwk Mail Path", mailPath);
        PacketRequest request;
        PreparePacketRequest(request);
        auto dialog = std::make_unique<OpenPacketDialog>(request, nullptr);
        QAbstractItemModel* model = Packets(dialog.get())->model();
        // Checks the model's signals and indexes for as long as the model lives and reports a
        // breach as a test failure. The model is its parent and deletes it.
        new QAbstractItemModelTester(model, QAbstractItemModelTester::FailureReportingMode::QtTest,
                                     model);
        dialog->show();
        dialog->activateWindow();
        // Key presses need an active window. QVERIFY leaves its function with a bare return, which
        // does not work in one that returns a dialog, hence qFatal.
        if (!QTest::qWaitForWindowActive(dialog.get())) {
            qFatal("dialog not shown");
        }
        // Lets work that was queued while the dialog came up finish before a test reads the list.
        QCoreApplication::processEvents();
        return dialog;
    }
    // The pattern takes names whose extension is Q and two more characters, in either case:
    // "two.qwk" matches, "A.QWK.zor" does not.
    std::unique_ptr<OpenPacketDialog> Show() { return Show(m_dir + "*.Q??"); }

    // Ids that the tests use: 16384 packet list, 258 file name field, 262 file type box, 264
    // directory list, 1 Open, 267 Help, 16385 Delete, 16386 sort by date.
    static QTreeView* Packets(const QWidget* dialog) { return Control<QTreeView>(dialog, 16384); }
    static QString FileName(const QWidget* dialog) {
        return Control<QLineEdit>(dialog, 258)->text();
    }
    // Reads the view's own model, so the names come in the order in which the rows are shown.
    static QStringList Names(const QWidget* dialog) {
        QStringList names;
        const QAbstractItemModel* model = Packets(dialog)->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            names << model->index(row, PacketFileModel::Name).data().toString();
        }
        return names;
    }
    // selectedRows() gives the indexes of column 0, which holds the name. Without a selection the
    // result is an empty string.
    static QString SelectedName(const QWidget* dialog) {
        const QModelIndexList rows = Packets(dialog)->selectionModel()->selectedRows();
        return rows.isEmpty() ? QString() : rows.front().data().toString();
    }
    // Works for push buttons and the check box alike. click() does nothing on a disabled button.
    static void Click(const QWidget* dialog, int id) {
        Control<QAbstractButton>(dialog, id)->click();
    }
    // Replaces the field's text and presses Open, as a user would after typing. The text may be a
    // file name, a full path, a pattern or "..", and the events run afterwards so that a changed
    // list can arrive.
    static void OpenName(const QWidget* dialog, const QString& name) {
        Control<QLineEdit>(dialog, 258)->setText(name);
        Click(dialog, 1);
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase() { InstallQtMessageBackend(); }

    // The home comes first because both the settings file and the packet directory are placed in
    // it.
    void init() {
        m_home = std::make_unique<test::TempHome>();
        OpenSettings(m_home->Dir() + "ZORMAIL.INI");
        m_dir = m_home->Dir() + "DOWNLOAD/";
        fs::create_directory(m_dir);
    }

    // QtTest calls this after a failed test too, so the next one does not inherit open settings.
    void cleanup() {
        CloseSettings();
        m_home.reset();
    }

    void ListsMatchingPacketsWithTitlesSizesAndTheFirstNameInTheField() {
        // One byte short of a kilobyte: sizes are rounded down, so 1023 shows as "0K" and 2048 as
        // "2K".
        Write("SMALL.QWK", 1023);
        Write("two.qwk", 2048);
        Write("notes.txt", 10);
        // A directory whose name fits the pattern; it must not turn up among the packets.
        fs::create_directory(m_dir + "DIR.QWK");
        auto dialog = Show();
        const QAbstractItemModel* model = Packets(dialog.get())->model();
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Open QWK Mail Packet"));
        QStringList titles;
        for (int column = 0; column < model->columnCount(); ++column) {
            titles << model->headerData(column, Qt::Horizontal).toString();
        }
        QCOMPARE(titles, (QStringList{"Name:", "Size:", "Date:", "Time:"}));
        // Same time: by name. Sizes in whole kilobytes.
        QCOMPARE(Names(dialog.get()), (QStringList{"SMALL.QWK", "two.qwk"}));
        QCOMPARE(model->index(0, PacketFileModel::Size).data().toString(), QStringLiteral("0K"));
        QCOMPARE(model->index(1, PacketFileModel::Size).data().toString(), QStringLiteral("2K"));
        // The sort role carries the bytes, not the shown text. As texts, "10K" would come before
        // "2K".
        QCOMPARE(
            model->index(1, PacketFileModel::Size).data(PacketFileModel::SortRole).toLongLong(),
            2048);
        QCOMPARE(SelectedName(dialog.get()), QStringLiteral("SMALL.QWK"));
        QCOMPARE(FileName(dialog.get()), QStringLiteral("SMALL.QWK"));
        // Renaming in place belongs to the name, so the size cell must not open an editor.
        QVERIFY(!(model->flags(model->index(0, PacketFileModel::Size)) & Qt::ItemIsEditable));
    }

    // Size, date and time show whole; the name takes the rest and a cut one shows in a tip.
    void ColumnsShowTheirTextsWhole() {
        Write("DOVE-NET-SYNCHRONET-PROGRAMMING.QWK", 1);
        Write("BIG.QWK", 1);
        // 850,000,000 / 1024 is 830078.125, cut to 830078. Extending the file also changes its
        // modification time, so the test looks up its row instead of assuming one.
        fs::resize_file(m_dir + "BIG.QWK", 850'000'000); // sparse: "830078K"
        auto dialog = Show();
        QTreeView* packets = Packets(dialog.get());
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        const QHeaderView* header = packets->header();
        const QAbstractItemModel* model = packets->model();
        // The room that Qt's common style leaves on both sides of a cell's text. A column narrower
        // than text plus margin would cut the text short.
        const int margin =
            2 * (packets->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, packets) + 1);
        int shown = 0;
        for (int column = 0; column < model->columnCount(); ++column) {
            shown += header->sectionSize(column);
            if (column == PacketFileModel::Name) {
                continue;
            }
            for (int row = 0; row < model->rowCount(); ++row) {
                const QString text = model->index(row, column).data().toString();
                QVERIFY2(packets->fontMetrics().horizontalAdvance(text) + margin <=
                             header->sectionSize(column),
                         qPrintable(text));
            }
        }
        const int big = int(Names(dialog.get()).indexOf(QStringLiteral("BIG.QWK")));
        QCOMPARE(model->index(big, PacketFileModel::Size).data().toString(),
                 QStringLiteral("830078K"));
        // The four columns fill the view exactly, with no gap at the right and nothing to scroll
        // to.
        QCOMPARE(shown, packets->viewport()->width());

        // Asks for the tip at the middle of the name cell, in coordinates of the viewport, which
        // is the widget that gets the tool tip event.
        const auto tipAt = [packets](int row) {
            const QRect cell =
                packets->visualRect(packets->model()->index(row, PacketFileModel::Name));
            test::AskTipAt(packets->viewport(), cell.center());
        };
        // There are two rows, 0 and 1, so 1 - big is the row of the long name.
        tipAt(1 - big);
        QCOMPARE(test::ShownTip(), QStringLiteral("DOVE-NET-SYNCHRONET-PROGRAMMING.QWK"));
        tipAt(big);
        // "BIG.QWK" fits its column, so asking there has to take the earlier tip away. Hiding
        // takes a moment, hence the repeated check.
        QTRY_VERIFY(!QToolTip::isVisible());
    }

    void SortByDateIsNewestFirstAndStoredOnlyInTogglesThatAreNotZero() {
        // EVENING is eight hours newer than MORNING and also comes before it by name. ANCIENT
        // tells the two orders apart: it is last by date and first by name.
        Write("MORNING.QWK", 1, 1700000000);
        Write("EVENING.QWK", 1, 1700000000 + 8 * 3600);
        Write("ANCIENT.QWK", 1, 1600000000);
        {
            // Toggles absent: checked; unchecking is not stored.
            auto dialog = Show();
            QVERIFY(Control<QCheckBox>(dialog.get(), 16386)->isChecked());
            QCOMPARE(Names(dialog.get()),
                     (QStringList{"EVENING.QWK", "MORNING.QWK", "ANCIENT.QWK"}));
            Click(dialog.get(), 16386);
            QTRY_COMPARE(Names(dialog.get()),
                         (QStringList{"ANCIENT.QWK", "EVENING.QWK", "MORNING.QWK"}));
        }
        // Read after the block has destroyed the dialog, so a value stored on closing would be
        // seen too. Getting the default -1 back means that the option is still absent.
        QCOMPARE(QueryIntOption("Toggles", -1), -1);
        // Not zero, but without the date bit: the box starts unchecked, and this time the change
        // is stored.
        WriteIntOption("Toggles", 1);
        {
            auto dialog = Show();
            QVERIFY(!Control<QCheckBox>(dialog.get(), 16386)->isChecked());
            Click(dialog.get(), 16386);
            QTRY_COMPARE(Names(dialog.get()).front(), QStringLiteral("EVENING.QWK"));
        }
        // The 1 that was there survives beside the new bit: 1 | 0x00100000.
        QCOMPARE(QueryIntOption("Toggles", -1), 1 | kSortByDate);
    }

    void DeleteAsksAndThenSelectsTheFirstRemainingPacket() {
        Write("A.QWK", 1);
        Write("A.QWK.zor", 1); // its saved reading state
        Write("B.QWK", 1);
        // Without the date bit the list is sorted by name, so A.QWK is the first row and the one
        // selected at the start.
        WriteIntOption("Toggles", 1);
        // Answers No at first. The recorder is declared before the dialog and so outlives it.
        test::MessageRecorder messages(MBID_NO);
        auto dialog = Show();
        Click(dialog.get(), 16385);
        QCOMPARE(messages.Texts(), std::vector<Text>{Text::DeletePacketFile});
        QCOMPARE(messages.Requests().front().text,
                 "OK to delete this mail packet file?\r\r" + m_dir + "A.QWK\r");
        // No leaves the packet in place; the same click with Yes removes it together with its
        // ".zor" file.
        QVERIFY(fs::exists(m_dir + "A.QWK"));

        messages.SetAnswer(MBID_YES);
        Click(dialog.get(), 16385);
        QTRY_COMPARE(Names(dialog.get()), QStringList{"B.QWK"});
        QVERIFY(!fs::exists(m_dir + "A.QWK"));
        QVERIFY(!fs::exists(m_dir + "A.QWK.zor"));
        QCOMPARE(SelectedName(dialog.get()), QStringLiteral("B.QWK"));
        QCOMPARE(FileName(dialog.get()), QStringLiteral("B.QWK"));

        // The answer is still Yes, so this removes B.QWK as well and leaves list and name field
        // empty.
        Click(dialog.get(), 16385);
        QTRY_VERIFY(Names(dialog.get()).isEmpty());
        QCOMPARE(FileName(dialog.get()), QString());
        // Nothing selected: nothing asked.
        Click(dialog.get(), 16385);
        // One question answered No and two answered Yes, for A.QWK and then B.QWK. The fourth
        // click added none.
        QCOMPARE(messages.Texts().size(), 3u);
    }

    // The messages name a file as the file system spells it, beyond code page 437 too.
    void MessagesNameTheFileAsItIsSpelled() {
        // The longer path holds for this test alone, since init() sets m_dir again. Code page 437
        // has ñ, ú and É but no €, so a text forced through that page would lose the €.
        m_dir += "My Packets ñandú €/";
        fs::create_directories(m_dir);
        Write("ÉTÉ.QWK", 1);
        test::MessageRecorder messages(MBID_NO);
        auto dialog = Show();
        // Answered No, so the file stays and the first request is the question about ÉTÉ.QWK.
        Click(dialog.get(), 16385);
        OpenName(dialog.get(), QStringLiteral("MISSING €.QWK"));
        QCOMPARE(messages.Texts(),
                 (std::vector<Text>{Text::DeletePacketFile, Text::FileUnavailable}));
        QCOMPARE(Utf8TextOf(messages.Requests()[0]),
                 "OK to delete this mail packet file?\r\r" + m_dir + "ÉTÉ.QWK\r");
        // Looks for the path alone; the full wording of this message is compared in another test.
        QVERIFY(Utf8TextOf(messages.Requests()[1]).find(m_dir + "MISSING €.QWK") !=
                std::string::npos);
    }

    void RenameInPlaceAndMessage82WhenTheFileKeepsItsName() {
        // The sizes 3, 2 and 5 serve as marks: after the renames they tell which file ended up
        // under which name.
        Write("OLD.QWK", 3);
        Write("OLD.QWK.zor", 2); // its saved reading state
        Write("TAKEN.QWK", 5);
        test::MessageRecorder messages;
        auto dialog = Show();
        QTreeView* packets = Packets(dialog.get());
        // Opens the editor on the name cell, replaces the text and commits it with Return. The
        // editor is a child of the view, so findChild() reaches it.
        const auto rename = [&](int row, const QString& name) {
            const QModelIndex index = packets->model()->index(row, PacketFileModel::Name);
            packets->setCurrentIndex(index);
            packets->edit(index);
            auto* editor = packets->findChild<QLineEdit*>();
            QVERIFY(editor != nullptr);
            QCOMPARE(editor->maxLength(), 255); // not an 8.3 file system
            editor->setText(name);
            QTest::keyClick(editor, Qt::Key_Return);
            // The view may hide the editor first and delete it later, so either state counts as
            // finished.
            QTRY_VERIFY(packets->findChild<QLineEdit*>() == nullptr ||
                        !packets->findChild<QLineEdit*>()->isVisible());
        };

        // The target exists. The rename has to fail with a message, and TAKEN.QWK must keep its 5
        // bytes, which shows that it was not overwritten.
        rename(0, QStringLiteral("TAKEN.QWK"));
        QCOMPARE(messages.Texts(), std::vector<Text>{Text::RenameFailed});
        QCOMPARE(messages.Requests().front().text,
                 std::string("Error.  ZOR Mail/2 was unable to rename file 'OLD.QWK' to "
                             "'TAKEN.QWK'."));
        QCOMPARE(Names(dialog.get()), (QStringList{"OLD.QWK", "TAKEN.QWK"}));
        QCOMPARE(fs::file_size(m_dir + "TAKEN.QWK"), 5u);

        // Committing the unchanged name is no rename: the count stays at the one message from
        // before.
        rename(0, QStringLiteral("OLD.QWK"));
        QCOMPARE(messages.Texts().size(), 1u);

        rename(0, QStringLiteral("NEW.QWK"));
        QCOMPARE(messages.Texts().size(), 1u);
        QCOMPARE(Names(dialog.get()), (QStringList{"NEW.QWK", "TAKEN.QWK"}));
        QCOMPARE(fs::file_size(m_dir + "NEW.QWK"), 3u);
        // The saved reading state moved along with its packet, recognisable by its 2 bytes.
        QCOMPARE(fs::file_size(m_dir + "NEW.QWK.zor"), 2u);
        // Enter ended the edit; it did not open the packet.
        QVERIFY(dialog->isVisible());
    }

    void OpenAcceptsAnExistingFileAndShows118Otherwise() {
        Write("MYBBS.QWK", 1);
        test::MessageRecorder messages;
        auto dialog = Show();
        // The name is looked up in the listed directory, as the full path in the message shows,
        // and the dialog stays open for another try.
        OpenName(dialog.get(), QStringLiteral("MISSING.QWK"));
        QCOMPARE(messages.Texts(), std::vector<Text>{Text::FileUnavailable});
        QCOMPARE(messages.Requests().front().text,
                 "The file you have specified:\r\r" + m_dir +
                     "MISSING.QWK\r\rdoes not exist or is unavailable.  Please choose another "
                     "file.\r");
        QVERIFY(dialog->isVisible());

        // Enter on the list presses Open with the selected packet.
        Packets(dialog.get())->setFocus();
        QTest::keyClick(Packets(dialog.get()), Qt::Key_Return);
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        // OpenName() last put MISSING.QWK into the name field, yet the result is the packet
        // selected in the list, with its directory in front.
        QCOMPARE(dialog->ChosenPath(), m_dir + "MYBBS.QWK");
    }

    void DirectoryListAndTypedPatternsChangeWhatIsListed() {
        fs::create_directory(m_dir + "SUB");
        // Must not be listed. It would stand among the subdirectories, but the check below finds
        // DOWNLOAD directly before SUB.
        fs::create_directory(m_dir + ".hidden");
        Write("TOP.QWK", 1);
        Write("SUB/INNER.QWK", 1);
        Write("SUB/INNER.ZIP", 1);
        auto dialog = Show();
        auto* directories = Control<QListWidget>(dialog.get(), 264);
        QStringList entries;
        for (int row = 0; row < directories->count(); ++row) {
            // Trimmed so that spaces around an entry do not matter to the comparison.
            entries << directories->item(row)->text().trimmed();
        }
        // The list runs from the root down the path to the current directory, which is the
        // selected row, and then gives its subdirectories. With SUB as the one visible
        // subdirectory, DOWNLOAD is second from the end.
        QCOMPARE(entries.front(), QStringLiteral("/"));
        QCOMPARE(entries.back(), QStringLiteral("SUB"));
        QCOMPARE(entries.at(entries.size() - 2), QStringLiteral("DOWNLOAD"));
        QCOMPARE(directories->currentRow(), entries.size() - 2);
        QCOMPARE(FileName(dialog.get()), QStringLiteral("TOP.QWK"));

        // Entering a directory puts the pattern back into the file name field.
        directories->setCurrentRow(entries.size() - 1);
        QTest::keyClick(directories, Qt::Key_Return);
        QTRY_COMPARE(Names(dialog.get()), QStringList{"INNER.QWK"});
        QCOMPARE(FileName(dialog.get()), QStringLiteral("*.Q??"));
        QVERIFY(dialog->isVisible());

        // A typed pattern replaces the old one and opens nothing; the directory remains SUB.
        OpenName(dialog.get(), QStringLiteral("*.ZIP"));
        QTRY_COMPARE(Names(dialog.get()), QStringList{"INNER.ZIP"});
        QCOMPARE(FileName(dialog.get()), QStringLiteral("*.ZIP"));
        // Enter in the file type box lists again and puts the pattern back; it opens nothing.
        Control<QLineEdit>(dialog.get(), 258)->setText(QStringLiteral("typed"));
        QTest::keyClick(Control<QComboBox>(dialog.get(), 262), Qt::Key_Return);
        QCOMPARE(FileName(dialog.get()), QStringLiteral("*.ZIP"));
        QVERIFY(dialog->isVisible());
        // Goes up one level and keeps *.ZIP. DOWNLOAD holds only TOP.QWK, so the list is empty.
        OpenName(dialog.get(), QStringLiteral(".."));
        QTRY_COMPARE(Names(dialog.get()), QStringList{});
        QCOMPARE(Control<QListWidget>(dialog.get(), 264)->currentItem()->text().trimmed(),
                 QStringLiteral("DOWNLOAD"));
    }

    void ChooseMailPacketCancelsOrReturnsThePathAndStartsThereNextTime() {
        fs::create_directory(m_dir + "OTHER");
        Write("OTHER/NEXT.QWK", 1);
        WriteStringOption("Qwk Mail Path", m_dir + "*.Q??");
        PacketRequest request;
        // A marker: a cancelled choice must leave the caller's path as it was.
        std::string path = "untouched";
        {
            // ChooseMailPacket() does not return before its dialog closes, so the callback that
            // closes it has to be in place first.
            const test::OnModalDialog<> cancel([](QDialog* dialog) { dialog->close(); });
            QCOMPARE(ChooseMailPacket(nullptr, path, request), -1);
            QVERIFY(cancel.Done());
            QCOMPARE(path, std::string("untouched"));
        }
        {
            const test::OnModalDialog<> choose([this](QDialog* dialog) {
                // A full path opens a packet outside the listed directory. Choosing gives 0,
                // cancelling -1.
                OpenName(dialog, QString::fromStdString(m_dir + "OTHER/NEXT.QWK"));
            });
            QCOMPARE(ChooseMailPacket(nullptr, path, request), 0);
            QCOMPARE(path, m_dir + "OTHER/NEXT.QWK");
        }
        std::string listed;
        // Reads the list only once it has entries. DOWNLOAD itself has no packet, so a dialog that
        // started there would show none; NEXT.QWK proves that it starts in OTHER.
        const test::OnModalDialog<> look(
            [&listed](QDialog* dialog) {
                listed = Names(dialog).join(',').toStdString();
                dialog->close();
            },
            [](QDialog* dialog) { return !Names(dialog).isEmpty(); });
        QCOMPARE(ChooseMailPacket(nullptr, path, request), -1);
        QCOMPARE(listed, std::string("NEXT.QWK"));
    }

    void HelpAsksTheMainWindowForPanel530() {
        // Declared before the dialog, so it is still registered while the dialog is being
        // destroyed.
        MainStandIn main;
        auto dialog = Show();
        Click(dialog.get(), 267);
        QTRY_COMPARE(main.received.size(), 1u);
        QCOMPARE(main.received.front(), (std::pair<std::uint32_t, MsgParam>{WM_HELP, 530}));
    }

    void FitsItsFontAndIsPictured_data() { test::AddFontSizeRows(); }

    void FitsItsFontAndIsPictured() {
        QFETCH(int, points);
        // In place before Show(), so that the dialog is created while this font size is set, and
        // destroyed after it.
        const test::FontPoints font(points);
        Write("SMALL.QWK", 1023);
        auto dialog = Show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        test::CheckFitsScreen(dialog.get());
        test::CheckControlsFit(dialog.get());
        test::SavePicture(*dialog, QStringLiteral("OpenPacket"), points);
        // The fit is checked again with 60 pixels more height, since some controls stretch and
        // others move.
        dialog->resize(dialog->width(), dialog->height() + 60);
        test::CheckControlsFit(dialog.get());
    }

    void GrowsOnlyInHeightAndReopensWithItsPlacement() {
        QSize created;
        int bottomGap = 0;
        {
            auto dialog = Show();
            created = dialog->size();
            // The minimum equals the first size and the maximum width equals the first width,
            // which leaves growth in height as the one possible change.
            QCOMPARE(dialog->minimumSize(), created);
            QCOMPARE(dialog->maximumWidth(), created.width());
            const int ids[] = {258, 265, 16384, 601, 264, 1, 16385, 2, 267, 16386};
            std::map<int, QRect> before;
            for (int id : ids) {
                before[id] = FindControl(dialog.get(), id)->geometry();
            }
            // From the top edge of button 1 to the lower edge of the dialog; compared again after
            // reopening.
            bottomGap = created.height() - before[1].y();
            dialog->resize(created.width(), created.height() + 60);
            QCOMPARE(dialog->height(), created.height() + 60);
            // Three groups share the 60 extra pixels: the two fields at the top stay, the lists
            // and control 601 grow by 60, and the buttons with the check box move down by 60.
            for (int id : {258, 265}) {
                QCOMPARE(FindControl(dialog.get(), id)->geometry(), before[id]);
            }
            for (int id : {16384, 601, 264}) {
                QCOMPARE(FindControl(dialog.get(), id)->geometry(),
                         before[id].adjusted(0, 0, 0, 60));
            }
            for (int id : {1, 16385, 2, 267, 16386}) {
                QCOMPARE(FindControl(dialog.get(), id)->geometry(), before[id].translated(0, 60));
            }
            // Too wide by 50 and too low by 40: both are held back, so the dialog and its controls
            // return to where they started.
            dialog->resize(created.width() + 50, created.height() - 40);
            QCOMPARE(dialog->size(), created);
            for (int id : ids) {
                QCOMPARE(FindControl(dialog.get(), id)->geometry(), before[id]);
            }
            // Leaves the dialog 30 pixels taller as the block ends; this is the size the next one
            // has to come up with.
            dialog->resize(created.width(), created.height() + 30);
        }
        // The taller size is restored, and the buttons keep their distance from the bottom.
        auto reopened = Show();
        QCOMPARE(reopened->size(), QSize(created.width(), created.height() + 30));
        QCOMPARE(reopened->height() - FindControl(reopened.get(), 1)->y(), bottomGap);
    }

    void DropAcceptsOneExistingPacketFile() {
        Write("DROP.QWK", 1);
        Write("SECOND.QWK", 1);
        const auto mime = [](const QStringList& paths) {
            auto data = std::make_unique<QMimeData>();
            QList<QUrl> urls;
            for (const QString& path : paths) {
                // Paths from the root become file URLs. Other strings are parsed as they stand,
                // which keeps the https address a remote one.
                urls << (path.startsWith('/') ? QUrl::fromLocalFile(path) : QUrl(path));
            }
            data->setUrls(urls);
            return data;
        };
        const QString packet = QString::fromStdString(m_dir + "DROP.QWK");
        const QString second = QString::fromStdString(m_dir + "SECOND.QWK");
        struct Case {
            QStringList paths;
            bool accepted;
        };
        // Just the first case is a single existing local file. The others have two files, a
        // directory, a missing file and a remote address.
        const Case cases[] = {
            {{packet}, true},
            {{packet, second}, false},
            {{QString::fromStdString(m_dir)}, false},
            {{QString::fromStdString(m_dir + "MISSING.QWK")}, false},
            {{QStringLiteral("https://example.org/DROP.QWK")}, false},
        };
        QWidget window;
        std::vector<std::string> opened;
        InstallPacketDrop(&window, [&opened](const std::string& path) { opened.push_back(path); });
        QVERIFY(window.acceptDrops());
        for (const Case& c : cases) {
            auto data = mime(c.paths);
            // An empty path is how a refusal is reported, so it has to agree with both events
            // below.
            QCOMPARE(DroppedPacketPath(data.get()).empty(), !c.accepted);
            QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, data.get(), Qt::LeftButton,
                                  Qt::NoModifier);
            // sendEvent() delivers at once, so whether the event was accepted can be read on the
            // next line.
            QApplication::sendEvent(&window, &enter);
            QCOMPARE(enter.isAccepted(), c.accepted);
            // Sent even where the drag was refused, so the drop has to decide by itself and not
            // rely on the enter event.
            QDropEvent drop(QPointF(1, 1), Qt::CopyAction, data.get(), Qt::LeftButton,
                            Qt::NoModifier);
            QApplication::sendEvent(&window, &drop);
            QCOMPARE(drop.isAccepted(), c.accepted);
        }
        // Five drops, one path: the refused ones never reach the callback. The repeated check
        // allows for a callback that runs after the drop has returned.
        QTRY_COMPARE(opened, std::vector<std::string>{m_dir + "DROP.QWK"});
    }
};

// The class is declared in a .cpp file, so the moc output for its Q_OBJECT has to be included
// after it.
QTEST_MAIN(OpenPacketDialogTest)
#include "OpenPacketDialogTest.moc"
