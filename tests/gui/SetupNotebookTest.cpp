/*
 * Drives the setup notebook with synthetic mouse and key events, as a user would, and checks what
 * ends up in the settings, which questions are asked and what the code that reads those settings
 * makes of them. Settings, list files and folders live in a temporary home that is built before a
 * test and torn down after it. A typical test writes some options, opens the notebook, edits
 * fields by page and control id, presses Save and then reads the keys back. A message recorder
 * stands in for the user when a question comes up, so its answer has to be chosen before the
 * action that asks. Opening a second notebook replaces the first, and references to the old one
 * end there.
 */
#include "setup/SetupNotebook.h"

#include "compose/ReplyTemplate.h"
#include "compose/Taglines.h"
#include "core/RawSettings.h"
#include "core/Settings.h"
#include "core/TextUtil.h"
#include "external/Archivers.h"
#include "logic/PacketTestSupport.h"
#include "output/SaveText.h"
#include "packet/Packet.h"
#include "packet/TwitList.h"
#include "platform/QtMessageBox.h"
#include "support/LayoutChecks.h"
#include "support/MessageRecorder.h"
#include "support/ModalDialog.h"
#include "support/PacketBuilder.h"
#include "support/ScopedEnvironment.h"
#include "support/TempHome.h"
#include "ui/DialogUtil.h"
#include "ui/Help.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBrowser>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <memory>

using namespace zor;
using namespace zor::test;

namespace {

// The values serve directly as tab indexes, so their order must match the order of the pages.
// General and Footer are also the first and last bounds of the loop over the pages. In the data
// tables they are wrapped in int(), because the column is declared as int and Qt Test compares the
// types.
enum Tab { General, Replies, Archiver, Header, Footer };

// Returns null when control 420 is absent or is not a tab widget; the helpers below use the result
// without a check.
QTabWidget* Tabs(const SetupNotebook& notebook) {
    return qobject_cast<QTabWidget*>(FindControl(&notebook, 420));
}

// Clicks the tab itself instead of setting the index, so the page changes through the same path as
// for a user.
void ShowTab(const SetupNotebook& notebook, int tab) {
    QTabBar* bar = Tabs(notebook)->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
}

// A control of one page: ids are unique within a page only.
QWidget* Control(const SetupNotebook& notebook, int tab, int id) {
    return FindControl(Tabs(notebook)->widget(tab), id);
}

// For controls that are looked up by object name instead of by number. The search covers the whole
// notebook, so no page has to be given, and the result is null when the name or the type does not
// match.
template <class T> T* Named(const SetupNotebook& notebook, const char* name) {
    return notebook.findChild<T*>(QString::fromLatin1(name));
}

// A null control fails here before it is used. A failing check in a helper marks the test as
// failed but returns from the helper alone, so the calling test carries on with its next line.
void Click(QWidget* control) {
    QVERIFY(control != nullptr);
    // Aims near the left edge, where the box of a check box or radio button sits. The middle of a
    // wide control can lie to the right of its label, where a click does not toggle it.
    QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(6, control->height() / 2));
}

// Types over the whole text of a field, as a user replaces it.
void Retype(QWidget* field, const QString& text) {
    // Real key events matter here: setText on a line edit neither emits textEdited nor marks the
    // field as modified. An empty text simply leaves the field cleared, which is how the reply
    // folder is emptied in a later test.
    QVERIFY(field != nullptr);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
}

// Brings the page forward first, since a field on a hidden page cannot take the focus that Retype
// asks for.
void Edit(const SetupNotebook& notebook, int tab, int id, const QString& text) {
    ShowTab(notebook, tab);
    Retype(Control(notebook, tab, id), text);
}

void Save(const SetupNotebook& notebook) {
    QTest::mouseClick(FindControl(&notebook, 1), Qt::LeftButton);
}

// The fallback tells a key that was never written from one stored empty: the first reads as
// "<absent>", the second as "".
std::string Stored(const char* key) {
    return QueryStringOption(key, "<absent>", 260);
}

} // namespace

// Qt Test runs the private slots as tests, and a slot whose name ends in _data fills the table for
// the test of the same name. init and cleanup surround each table row too, so one row does not see
// the settings of another.
class SetupNotebookTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempHome> m_home;
    // Holds the notebook under test, one at a time. It is declared after m_home, so it would also
    // be destroyed before the folder its settings live in.
    std::unique_ptr<SetupNotebook> m_notebook;

    // The new notebook is constructed before the assignment destroys the previous one. A reference
    // or control pointer taken from the earlier notebook is dangling once this returns, which is
    // why tests that open twice look their controls up again.
    SetupNotebook& Open() {
        m_notebook = std::make_unique<SetupNotebook>(nullptr);
        m_notebook->show();
        [[maybe_unused]] const bool shown = QTest::qWaitForWindowExposed(m_notebook.get());
        return *m_notebook;
    }

    // Appends the name directly, so it relies on Dir() ending with a path separator.
    QString Home(const char* name) const { return QString::fromStdString(m_home->Dir() + name); }

private slots:
    void initTestCase() { InstallQtMessageBackend(); }

    void init() {
        m_home = std::make_unique<TempHome>();
        OpenSettings(m_home->Dir() + "ZORMAIL.INI");
        // Gives the tests an existing folder to use for both the packet path and the reply path.
        std::filesystem::create_directory(m_home->Dir() + "qwk");
        // Fields the test leaves alone must pass their checks wherever it runs.
        WriteStringOption("Editor", "sh");
        WriteStringOption("Save To File", m_home->Dir() + "SAVE.TXT");
    }

    // The order matters. Closing the notebook can load the twit list again, so it goes before the
    // lists are freed. The settings file lies inside the temporary home, so it is closed before
    // that folder is given up.
    void cleanup() {
        m_notebook.reset();
        FreeTwitList();
        FreeTaglines();
        CloseSettings();
        m_home.reset();
    }

    void EveryKeyOfThePagesIsWrittenAndReadBack() {
        const MessageRecorder recorder;
        SetupNotebook& notebook = Open();
        // A click flips a switch, so the stored value expected further down depends on the
        // defaults that apply while "Toggles" is absent. A changed default changes that number as
        // well.
        for (int id : {268, 267, 274, 277, 269, 266, 271, 278}) {
            Click(Control(notebook, General, id));
        }
        Click(Named<QCheckBox>(notebook, "MessageColors"));
        Click(Named<QCheckBox>(notebook, "WrapLongLines"));
        Click(Control(notebook, General, 279));
        Edit(notebook, General, 250, Home("qwk/*.QW?"));
        Edit(notebook, General, 251, Home("qwk"));
        Edit(notebook, General, 252, Home("saved.txt  "));
        Edit(notebook, General, 253, Home("tags.zor"));
        Edit(notebook, General, 255, Home("twits.zor"));
        Edit(notebook, General, 256, QStringLiteral("sh -x"));
        // The terminal is an editable combo box, and the typing has to go to the line edit inside
        // it.
        Retype(Named<QComboBox>(notebook, "Terminal")->lineEdit(), QStringLiteral("sh -c"));
        ShowTab(notebook, Replies);
        for (int id : {275, 270, 257, 259, 258, 263, 265, 273}) {
            Click(Control(notebook, Replies, id));
        }
        Click(Named<QCheckBox>(notebook, "Utf8Replies"));
        Edit(notebook, Replies, 276, QStringLiteral("30"));
        Edit(notebook, Replies, 272, QStringLiteral("10"));
        Edit(notebook, Replies, 264, QStringLiteral("[%I] "));
        Edit(notebook, Archiver, 330, QStringLiteral("sh -u"));
        Edit(notebook, Archiver, 339, QStringLiteral("sh -a "));
        Edit(notebook, Header, 400, QStringLiteral("Hi %o!"));
        Edit(notebook, Footer, 400, QStringLiteral("Bye"));
        Save(notebook);

        // A save without objections closes the notebook, and none of the values typed above raises
        // a question.
        QVERIFY(!notebook.isVisible());
        QCOMPARE(recorder.Texts(), std::vector<Text>{});
        // The fallback in each of these integer queries differs from the value expected, so a key
        // that was not written fails the comparison instead of passing by its default.
        QCOMPARE(QueryIntOption("Toggles", 0), 0xE040A);
        QCOMPARE(QueryIntOption("Message Colors", 1), 0);
        QCOMPARE(QueryIntOption("Wrap Long Lines", 1), 0);
        QVERIFY(KeepsRawCp437());
        QCOMPARE(Stored("Qwk Mail Path"), m_home->Dir() + "qwk/*.QW?");
        QCOMPARE(Stored("Reply Path"), m_home->Dir() + "qwk");
        QCOMPARE(Stored("Save To File"), m_home->Dir() + "saved.txt"); // trimmed
        QCOMPARE(Stored("Tagline File"), m_home->Dir() + "tags.zor");
        QCOMPARE(Stored("Twit File"), m_home->Dir() + "twits.zor");
        QCOMPARE(Stored("Editor"), std::string("sh -x"));
        QCOMPARE(Stored("Terminal"), std::string("sh -c"));
        QCOMPARE(QueryIntOption("UTF-8 Replies", 0), 1);
        // Numbers out of range are adjusted without a question: the 30 typed is stored as 24, and
        // the 10 typed for the line length below is stored as 20.
        QCOMPARE(QueryIntOption("ExpandTabsTo", 0), 24);
        QCOMPARE(QueryIntOption("Reply Line Length", 0), 20);
        QCOMPARE(QueryIntOption("Quoting", 0), 0x304);
        QCOMPARE(Stored("Quote Mask"), std::string("[%I] ")); // kept as typed
        QCOMPARE(Stored("UnZipper"), std::string("sh -u"));
        // The trailing space survives here, while the save path above lost its two.
        QCOMPARE(Stored("ARCer"), std::string("sh -a "));
        // The parts that use the keys read them.
        QVERIFY(IsToggleSet(Toggle::ConferenceJumping));
        QVERIFY(!IsToggleSet(Toggle::InternalEditor));
        // The mask "[%I] " turns into the initials of the first and last name: "John Q Public"
        // gives "JP", and the middle Q is dropped.
        QCOMPARE(BuildQuotePrefix("John Q Public"), std::string("[JP] "));
        std::string command;
        // Zero means that a command was found. It comes back exactly as stored, with its trailing
        // space.
        QCOMPARE(GetPackCommand(command, ArchiveArc), 0);
        QCOMPARE(command, std::string("sh -a "));
        const auto packet = BuildPacket({{7, "General", {TestMessage{}}}});
        const MessageHeader& message = PutMessage(*packet, TestMessage{}, "Hello\xE3");
        // The stored text "Hi %o!" has its code replaced by the addressee, and two line ends are
        // added after it. The footer gets the same two, and it can be expanded with a null
        // message.
        QCOMPARE(ExpandReplyHeader(*packet, &message), std::string("Hi ALL!\n\n"));
        QCOMPARE(ExpandReplyFooter(*packet, nullptr), std::string("Bye\n\n"));

        // Opened again, the pages show what was saved.
        SetupNotebook& again = Open();
        // Switch 268 was on by default and its one click turned it off; 279 and 275 went the other
        // way. Checking both directions shows that the pages load the stored state and do not fall
        // back on defaults.
        QVERIFY(!qobject_cast<QCheckBox*>(Control(again, General, 268))->isChecked());
        QVERIFY(qobject_cast<QCheckBox*>(Control(again, General, 279))->isChecked());
        QVERIFY(qobject_cast<QCheckBox*>(Control(again, Replies, 275))->isChecked());
        QVERIFY(qobject_cast<QAbstractButton*>(Control(again, Replies, 263))->isChecked());
        // The field shows the adjusted 24, not the 30 that was typed.
        QCOMPARE(qobject_cast<QLineEdit*>(Control(again, Replies, 276))->text(),
                 QStringLiteral("24"));
        QCOMPARE(qobject_cast<QPlainTextEdit*>(Control(again, Footer, 400))->toPlainText(),
                 QStringLiteral("Bye"));
    }

    // Each row names a field, a text that it must refuse, the key behind the field and the
    // question expected.
    void ARefusedPathAsksItsMessage_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::addColumn<Text>("message");
        // The rows depend on this folder not existing. The trailing slash lets file names be
        // appended directly, and the bare path serves as the missing reply folder.
        const QString missing = QString::fromStdString(
            (std::filesystem::temp_directory_path() / "zor-missing-folder/").string());
        QTest::newRow("QWK files in a missing folder") << int(General) << 250 << missing + "*.QW?"
                                                       << "Qwk Mail Path" << Text::BadPacketPath;
        QTest::newRow("reply folder that is missing")
            << int(General) << 251 << missing << "Reply Path" << Text::BadReplyPath;
        QTest::newRow("save file in a missing folder")
            << int(General) << 252 << missing + "save.txt"
            << "Save To File" << Text::BadSavePath;
        QTest::newRow("tagline file in a missing folder") << int(General) << 253 << missing + "tags"
                                                          << "Tagline File" << Text::BadTaglinePath;
        // Here the path does exist, but as a folder, which cannot serve as a twit file.
        QTest::newRow("twit file that is a folder")
            << int(General) << 255 << QString::fromStdString(std::filesystem::temp_directory_path())
            << "Twit File" << Text::BadTwitPath;
        // The program is what fails the check, not its arguments: "sh -x" is accepted in the test
        // above.
        QTest::newRow("editor that is not there") << int(General) << 256 << "no-such-editor -x"
                                                  << "Editor" << Text::BadProgramPath;
        QTest::newRow("archiver that is not there") << int(Archiver) << 336 << "no-such-arj e"
                                                    << "UnARJer" << Text::BadProgramPath;
    }

    void ARefusedPathAsksItsMessage() {
        QFETCH(int, tab);
        QFETCH(int, id);
        QFETCH(QString, text);
        QFETCH(QString, key);
        QFETCH(Text, message);
        const std::string name = key.toStdString();
        // A known earlier value makes it visible whether the refused text reached the settings.
        WriteStringOption(name, "before");
        SetupNotebook& notebook = Open();
        Edit(notebook, tab, id, text);
        // Leaves the edited page, so for the archiver row the save itself has to bring that page
        // back to the front. The fields on the General page are already in view.
        ShowTab(notebook, General);

        // Yes: the user re-enters the path, so nothing is written and the field has the focus.
        MessageRecorder recorder(MBID_YES);
        Save(notebook);
        QCOMPARE(recorder.Texts(), std::vector<Text>{message});
        // The question must quote the text as typed, arguments included, so the user can see which
        // entry is meant.
        QVERIFY(recorder.Requests()[0].text.find("'" + text.toStdString() + "'") !=
                std::string::npos);
        QVERIFY(notebook.isVisible());
        QCOMPARE(Tabs(notebook)->currentIndex(), tab);
        QCOMPARE(QApplication::focusWidget(), Control(notebook, tab, id));
        QCOMPARE(Stored(name.c_str()), std::string("before"));

        // No: the text is taken as typed.
        recorder.SetAnswer(MBID_NO);
        Save(notebook);
        QVERIFY(!notebook.isVisible());
        QCOMPARE(QueryStringOption(name, "", 260), text.toStdString());
    }

    // Pages save in order and stop at the one the user goes back to. Re-entering the editor on
    // General therefore keeps everything from being written, while re-entering an archiver leaves
    // the earlier pages already saved. Answering No lets the save run through to the end.
    void ARefusalStopsTheLaterPagesOnly_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("generalWritten");
        QTest::addColumn<bool>("archiverWritten");
        QTest::newRow("editor, re-enter") << int(General) << 256 << int(MBID_YES) << false << false;
        QTest::newRow("editor, keep") << int(General) << 256 << int(MBID_NO) << true << true;
        QTest::newRow("archiver, re-enter")
            << int(Archiver) << 330 << int(MBID_YES) << true << false;
    }

    // General and Replies save before the Archiver page; each of the three holds a change.
    void ARefusalStopsTheLaterPagesOnly() {
        QFETCH(int, tab);
        QFETCH(int, id);
        QFETCH(int, answer);
        QFETCH(bool, generalWritten);
        QFETCH(bool, archiverWritten);
        SetupNotebook& notebook = Open();
        Click(Control(notebook, General, 277));
        Edit(notebook, Replies, 276, QStringLiteral("8"));
        Edit(notebook, Archiver, 331, QStringLiteral("sh -z"));
        // In the archiver row the bad program goes into field 330 while field 331 on the same page
        // holds a good change. That good change must not be written either, so a page sent back
        // for one field does not store its neighbour.
        Edit(notebook, tab, id, QStringLiteral("no-such-program"));
        MessageRecorder recorder(answer);
        Save(notebook);
        QCOMPARE(recorder.Texts(), std::vector<Text>{Text::BadProgramPath});
        QCOMPARE(IsToggleSet(Toggle::ConferenceJumping), generalWritten);
        // Zero is the fallback, so it means that the Replies page was never reached. This change
        // follows the General page in each row, because none of the rows has Replies itself
        // refuse.
        QCOMPARE(QueryIntOption("ExpandTabsTo", 0), generalWritten ? 8 : 0);
        QCOMPARE(Stored("Zipper") == "sh -z", archiverWritten);
        QCOMPARE(notebook.isVisible(), answer == MBID_YES);
    }

    void AnUntouchedArchiverFieldIsNeitherTestedNorWritten() {
        WriteStringOption("UnZipper", "no-such-unzip -o  ");
        const MessageRecorder recorder;
        SetupNotebook& notebook = Open();
        // A field the user typed into is tested, even when the text ends up the same.
        Edit(notebook, Archiver, 331, QStringLiteral("no-such-zip"));
        Save(notebook);
        // Exactly one question, for the zipper that was typed. The unzipper is just as missing but
        // was left alone, so it is not tested, and its two trailing spaces stay in the settings.
        QCOMPARE(recorder.Texts(), std::vector<Text>{Text::BadProgramPath});
        QVERIFY(!notebook.isVisible());
        QCOMPARE(Stored("UnZipper"), std::string("no-such-unzip -o  "));
        QCOMPARE(Stored("Zipper"), std::string("no-such-zip"));
    }

    // Both rows click the filter off; only the save row keeps that choice.
    void ClosingTheNotebookReloadsTheTwitsAfterAClickOnTheFilter_data() {
        QTest::addColumn<bool>("save");
        QTest::addColumn<bool>("filterOn");
        QTest::newRow("cancel") << false << true;
        QTest::newRow("save") << true << false;
    }

    void ClosingTheNotebookReloadsTheTwitsAfterAClickOnTheFilter() {
        QFETCH(bool, save);
        QFETCH(bool, filterOn);
        WriteFile(m_home->Dir() + "twits", "Bad Guy\n");
        WriteStringOption("Twit File", m_home->Dir() + "twits");
        // The filter starts as the only switch set, so a single click and a save bring "Toggles"
        // to zero.
        WriteIntOption("Toggles", std::int32_t(Toggle::TwitFilter));
        // Loaded with the filter on when saving turns it off; empty when cancelling keeps it on.
        if (save) {
            LoadTwitList();
        }
        SetupNotebook& notebook = Open();
        Click(Control(notebook, General, 267));
        // Control 1 is the Save button and control 2 is Cancel.
        QTest::mouseClick(FindControl(&notebook, save ? 1 : 2), Qt::LeftButton);
        QVERIFY(!notebook.isVisible());
        QCOMPARE(QueryIntOption("Toggles", 0) == std::int32_t(Toggle::TwitFilter), filterOn);
        // The list is examined once the notebook is gone. In both rows it started in the opposite
        // state to the one expected, so a notebook that did not refresh it would fail: a loaded
        // list has to become empty on save, and an empty one has to be filled on cancel.
        m_notebook.reset();
        QCOMPARE(IsTwit("Bad Guy"), filterOn);
    }

    void ClosingByTheWindowAsksWhetherToSave_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("staysOpen");
        QTest::addColumn<bool>("saved");
        QTest::newRow("yes") << int(MBID_YES) << false << true;
        QTest::newRow("no") << int(MBID_NO) << false << false;
        QTest::newRow("cancel") << int(MBID_CANCEL) << true << false;
    }

    void ClosingByTheWindowAsksWhetherToSave() {
        QFETCH(int, answer);
        QFETCH(bool, staysOpen);
        QFETCH(bool, saved);
        SetupNotebook& notebook = Open();
        Click(Control(notebook, General, 277));
        // Made after the click and before the close, so it holds the question of the close and
        // supplies its answer.
        const MessageRecorder recorder(answer);
        notebook.close();
        QCOMPARE(recorder.Texts(), std::vector<Text>{Text::SaveSetup});
        // The mask leaves just the bits that select the buttons; icon and default button bits may
        // be present too.
        QCOMPARE(recorder.Requests()[0].style & MB_BUTTONMASK, unsigned(MB_YESNOCANCEL));
        QCOMPARE(notebook.isVisible(), staysOpen);
        QCOMPARE(IsToggleSet(Toggle::ConferenceJumping), saved);
    }

    // init leaves both list keys unset, which is what makes this a first opening. Opening alone,
    // without a save, must fill in the keys and load the files.
    void TheFirstOpeningWritesTheListFilesAndLoadsThem() {
        WriteFile(m_home->Dir() + "TAGLINES.ZOR", "One tagline\nAnother one\n");
        WriteFile(m_home->Dir() + "TWITFILT.ZOR", "Bad Guy\n");
        WriteIntOption("Toggles", std::int32_t(Toggle::TwitFilter | Toggle::TaglinesEnabled));
        const MessageRecorder recorder;
        Open();
        QCOMPARE(Stored("Tagline File"), m_home->Dir() + "TAGLINES.ZOR");
        QCOMPARE(Stored("Twit File"), m_home->Dir() + "TWITFILT.ZOR");
        QVERIFY(IsTwit("Bad Guy"));
        // The tagline count is polled for a while instead of being read once, whereas the twit
        // list is expected to be ready as soon as the notebook is open.
        QTRY_COMPARE(TaglineCount(), 2);
        QCOMPARE(recorder.Texts(), std::vector<Text>{});
    }

    // The same start as above but with neither file in the home, so opening has to create both.
    void TheFirstOpeningCreatesMissingListFilesEmpty() {
        WriteIntOption("Toggles", std::int32_t(Toggle::TwitFilter | Toggle::TaglinesEnabled));
        Open();
        for (const char* name : {"TAGLINES.ZOR", "TWITFILT.ZOR"}) {
            const std::string path = m_home->Dir() + name;
            QVERIFY2(std::filesystem::exists(path), name);
            QCOMPARE(std::filesystem::file_size(path), std::uintmax_t(0));
        }
    }

    void TaglinesAreLoadedAgainAfterTheirChange_data() {
        QTest::addColumn<bool>("newFile");
        QTest::newRow("a new tagline file") << true;
        QTest::newRow("taglines turned on") << false;
    }

    // Either way the result must be three taglines, the content of "new". In the first row the old
    // file has one line, so a list that was not loaded again would give 1; in the second the
    // taglines start switched off and are turned on in the Replies page.
    void TaglinesAreLoadedAgainAfterTheirChange() {
        QFETCH(bool, newFile);
        WriteFile(m_home->Dir() + "old", "Old one\n");
        WriteFile(m_home->Dir() + "new", "One\nTwo\nThree\n");
        WriteStringOption("Tagline File", m_home->Dir() + (newFile ? "old" : "new"));
        // The second row stores an unrelated switch, so that the key exists without taglines. Were
        // it absent, the fallbacks would apply, and they include taglines, so the click would turn
        // them off.
        WriteIntOption("Toggles", std::int32_t(newFile ? Toggle::TaglinesEnabled
                                                       : Toggle::SaveWindowSettings));
        SetupNotebook& notebook = Open();
        if (newFile) {
            Edit(notebook, General, 253, Home("new"));
        } else {
            ShowTab(notebook, Replies);
            Click(Control(notebook, Replies, 257));
        }
        Save(notebook);
        m_notebook.reset();
        QTRY_COMPARE(TaglineCount(), 3);
    }

    // Absent, "Toggles" reads as its fallbacks: a choice of every switch off must be stored.
    void SwitchesTurnedOffStayOff() {
        SetupNotebook& notebook = Open();
        // These are the switches that are on by default. Together with the three on Replies, one
        // click each must bring the stored value to exactly zero, so a new default has to be added
        // to one of these lists.
        for (int id : {268, 274, 269, 266}) {
            Click(Control(notebook, General, id));
        }
        Click(Named<QCheckBox>(notebook, "MessageColors"));
        ShowTab(notebook, Replies);
        for (int id : {270, 257, 259}) {
            Click(Control(notebook, Replies, id));
        }
        Save(notebook);
        // With -1 as the fallback, a stored zero cannot be confused with a missing key.
        QCOMPARE(QueryIntOption("Toggles", -1), 0);
        QVERIFY(!IsToggleSet(Toggle::TaglinesEnabled));
        QCOMPARE(QueryIntOption("Message Colors", 1), 0);
    }

    // The days are kept beside the switch, and mean nothing while it is off.
    void ArchiveDaysAreWrittenAndFollowTheirSwitch() {
        SetupNotebook& notebook = Open();
        auto* days = Named<QLineEdit>(notebook, "ArchiveDays");
        QCOMPARE(days->text(), QStringLiteral("0"));
        Retype(days, QStringLiteral("30"));
        Save(notebook);
        QCOMPARE(QueryIntOption("Archive Days", -1), 30);

        SetupNotebook& again = Open();
        // Looked up again because the earlier pointer belonged to the notebook that the second
        // Open destroyed.
        days = Named<QLineEdit>(again, "ArchiveDays");
        QCOMPARE(days->text(), QStringLiteral("30"));
        QVERIFY(days->isEnabled());
        // The switch is on when the notebook opens, so this click turns it off and the field must
        // follow at once, before any save.
        Click(Named<QCheckBox>(again, "ArchiveMessages"));
        QVERIFY(!days->isEnabled());
    }

    void AnEditorDefaultTheUserNeverSetIsNotChecked() {
        // No editor installed anywhere, and the user never named one.
        CloseSettings();
        // init stored an editor in the first settings file, so a new file is needed to have none
        // set. The save path is written again because it still has to pass its own check.
        OpenSettings(m_home->Dir() + "FRESH.INI");
        WriteStringOption("Save To File", m_home->Dir() + "SAVE.TXT");
        // The search path now holds just the temporary home, where no editor exists, so a check of
        // the default would certainly fail and ask.
        const ScopedEnvironment path("PATH", m_home->Dir().c_str());
        const ScopedEnvironment visual("VISUAL", nullptr);
        const ScopedEnvironment editor("EDITOR", nullptr);
        const MessageRecorder recorder(MBID_YES);
        SetupNotebook& notebook = Open();
        Click(Control(notebook, General, 274)); // the internal editor, or not: no matter
        Save(notebook);
        QCOMPARE(recorder.Texts(), std::vector<Text>{});
        QVERIFY(!notebook.isVisible());
        // The default must not be written either; otherwise the next save would treat it as the
        // user's own choice and check it.
        QCOMPARE(Stored("Editor"), std::string("<absent>"));
    }

    void AnEmptyReplyFolderIsSavedWithoutAQuestion() {
        WriteStringOption("Reply Path", m_home->Dir() + "qwk");
        // With Yes as the answer, an unexpected question would both be recorded and hold back the
        // save.
        const MessageRecorder recorder(MBID_YES);
        SetupNotebook& notebook = Open();
        Edit(notebook, General, 251, QString());
        Save(notebook);
        QCOMPARE(recorder.Texts(), std::vector<Text>{});
        // The key exists and is empty: the earlier folder was replaced, not left in place.
        QCOMPARE(Stored("Reply Path"), std::string());
    }

    void ATildeInAPathIsTheHomeFolder() {
        // Points HOME at the temporary home, so the tilde leads to the folder that init prepared.
        const ScopedEnvironment home("HOME", m_home->Path().c_str());
        const MessageRecorder recorder(MBID_YES);
        SetupNotebook& notebook = Open();
        Edit(notebook, General, 250, QStringLiteral("~/qwk/*.QW?"));
        Edit(notebook, General, 251, QStringLiteral("~/qwk"));
        Edit(notebook, General, 252, QStringLiteral("~/saved.txt"));
        Save(notebook);
        QCOMPARE(recorder.Texts(), std::vector<Text>{});
        // The settings hold the expanded path: "~/qwk" is stored as the full path of that folder,
        // with no tilde left in it.
        QCOMPARE(Stored("Qwk Mail Path"), m_home->Dir() + "qwk/*.QW?");
        QCOMPARE(Stored("Reply Path"), m_home->Dir() + "qwk");
        QCOMPARE(Stored("Save To File"), m_home->Dir() + "saved.txt");
    }

    void HeaderAndFooterTakeNoMoreThanIsSaved() {
        SetupNotebook& notebook = Open();
        const QString typed = QString(300, QLatin1Char('x'));
        for (int tab : {Header, Footer}) {
            ShowTab(notebook, tab);
            auto* field = qobject_cast<QPlainTextEdit*>(Control(notebook, tab, 400));
            QVERIFY(field != nullptr);
            field->setFocus();
            // 150 characters, a line end and 150 more would make 301. The field stops at 259, so
            // the line end counts as one character and the second run is cut after 108.
            QTest::keyClicks(field, typed.left(150));
            QTest::keyClick(field, Qt::Key_Return);
            QTest::keyClicks(field, typed.left(150));
            QCOMPARE(field->toPlainText().size(), 259);
            // Pasted text is cut the same way, wherever it goes in.
            field->moveCursor(QTextCursor::Start);
            QApplication::clipboard()->setText(QStringLiteral("pasted"));
            QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
            // The six pasted characters go in at the start while the total stays at 259, so the
            // room comes out of the text that was there before.
            QCOMPARE(field->toPlainText().size(), 259);
            QVERIFY(field->toPlainText().startsWith(QStringLiteral("pasted")));
        }
        Save(notebook);
        QCOMPARE(Stored("RepHeader").size(), 259u);
        QCOMPARE(Stored("RepFooter").size(), 259u);
        const auto packet = BuildPacket({{7, "General", {TestMessage{}}}});
        // Expansion adds the two closing line ends on top of the limit. The typed text has no
        // codes to replace, so its length is otherwise unchanged.
        QCOMPARE(ExpandReplyHeader(*packet, nullptr).size(), 259u + 2);
    }

    void TheQuestionShowsTheNormalPointer() {
        InstallQtMessageBoxHook();
        SetupNotebook& notebook = Open();
        Edit(notebook, General, 256, QStringLiteral("no-such-editor"));
        // Starts with a shape other than the one expected, so the comparison fails if the handler
        // never runs.
        Qt::CursorShape shown = Qt::WaitCursor;
        // The message box runs modally inside Save, which does not return until the box is closed.
        // The handler therefore has to be set up beforehand; it reads the pointer while the box is
        // open and then answers Yes.
        const OnModalDialog<QMessageBox> answer([&shown](QMessageBox* box) {
            shown = QApplication::overrideCursor()->shape();
            box->done(QMessageBox::Yes);
        });
        Save(notebook);
        // Taken down before the checks, because a failing check returns from the test at once and
        // would leave the hook in place for the tests that follow.
        SetMessageBoxHook(nullptr);
        QVERIFY(answer.Done());
        QCOMPARE(shown, Qt::ArrowCursor);
        // No override pointer may be left once Save has returned, or the application would go on
        // showing it.
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    void TheNotebookFollowsTheDialogsSize() {
        SetupNotebook& notebook = Open();
        QWidget* tabs = FindControl(&notebook, 420);
        QWidget* save = FindControl(&notebook, 1);
        const QSize tabsBefore = tabs->size();
        const int belowSave = notebook.height() - save->y();
        notebook.resize(notebook.size() + QSize(120, 90));
        // The tab widget takes up the whole growth in both directions, while the Save button keeps
        // its distance from the lower edge. The size is polled, since a layout may follow a resize
        // only when events are processed.
        QTRY_COMPARE(tabs->size(), tabsBefore + QSize(120, 90));
        QCOMPARE(notebook.height() - save->y(), belowSave);
    }

    // Fields on one page can lead to different panels: on General, the path field goes to 611 and
    // the switch to 610.
    void F1ShowsThePanelOfTheFieldOrItsPage_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("anchor");
        QTest::newRow("a path field") << int(General) << 250 << "panel611";
        QTest::newRow("a general switch") << int(General) << 268 << "panel610";
        QTest::newRow("a quoting style") << int(Replies) << 261 << "panel622";
        QTest::newRow("a reply number") << int(Replies) << 276 << "panel621";
        QTest::newRow("an archiver") << int(Archiver) << 335 << "panel630";
        QTest::newRow("the footer") << int(Footer) << 400 << "panel640";
    }

    void F1ShowsThePanelOfTheFieldOrItsPage() {
        QFETCH(int, tab);
        QFETCH(int, id);
        QFETCH(QString, anchor);
        WriteFile(m_home->Dir() + "ZORMAIL.html", "<html><body>Help</body></html>");
        const QString page = QStringLiteral("<html><body><h1 id=\"%1\">Setup</h1></body></html>");
        // The page contains just the anchor that this row expects. Both files are written before
        // the help is created, so that it finds them.
        WriteFile(m_home->Dir() + "setup.html", page.arg(anchor).toUtf8().constData());
        CreateHelpInstance(nullptr);
        QVERIFY(IsHelpAvailable());
        SetupNotebook& notebook = Open();
        ShowTab(notebook, tab);
        Control(notebook, tab, id)->setFocus();
        // The key goes to whichever widget holds the focus, as it would from a keyboard, so the
        // choice of panel depends on the setFocus above.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
        QTextBrowser* help = nullptr;
        // The help opens as a window of its own, not as a child of the notebook, so it is searched
        // for among the top-level windows.
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->objectName() == QStringLiteral("helpWindow") && window->isVisible()) {
                help = qobject_cast<QTextBrowser*>(window);
            }
        }
        QVERIFY(help != nullptr);
        QCOMPARE(help->source().fragment(), anchor);
        DestroyHelpInstance();
    }

    void PagesFitTheirFontAndArePictured_data() { AddFontSizeRows(); }

    void PagesFitTheirFontAndArePictured() {
        QFETCH(int, points);
        // Set before the notebook is opened, so its pages are laid out with this font from the
        // start.
        const FontPoints font(points);
        SetupNotebook& notebook = Open();
        QTabWidget* tabs = Tabs(notebook);
        CheckFitsScreen(&notebook);
        CheckControlsFit(&notebook);
        for (int tab = General; tab <= Footer; ++tab) {
            ShowTab(notebook, tab);
            QCOMPARE(tabs->currentIndex(), tab);
            // Checked again page by page after the tab is shown, when the page has been given its
            // real size.
            CheckControlsFit(tabs->currentWidget());
            SavePicture(notebook, QStringLiteral("Setup-") + tabs->tabText(tab), points);
        }
        // Every tab in sight.
        QVERIFY(tabs->tabBar()->rect().contains(tabs->tabBar()->tabRect(tabs->count() - 1)));
    }
};

// Supplies main with the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(SetupNotebookTest)
#include "SetupNotebookTest.moc"
