/*
 * Runs the internal editor window from opening to closing. OpenMessageEditor prepares the texts
 * and the request. The constructor then builds the controls from tables in dialog units, fills the
 * header fields and posts a message that fills the panes. Buttons, shortcuts and menu entries that
 * act on the whole editor meet in Command, and saving, posting a poll and cancelling all end in
 * Dismiss. With an answered message two panes share the height: the reply pane's top is the split
 * position, and the message pane is stretched between the group box and that top. The list of open
 * editors limits their number and lets them all be closed together.
 */
#include "compose/MessageEditor.h"

#include "compose/Cp437Input.h"
#include "compose/ReplyTemplate.h"
#include "compose/ReplyText.h"
#include "compose/SpellingDialog.h"
#include "core/Paths.h"
#include "core/ReadingHost.h"
#include "core/Settings.h"
#include "core/UserMessages.h"
#include "packet/BodyKludges.h"
#include "packet/ShownText.h"
#include "packet/SortOrder.h"
#include "packet/TextEncoding.h"
#include "platform/Cp437.h"
#include "platform/MessageBox.h"
#include "ui/Help.h"
#include "ui/WindowPlacement.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStyle>
#include <QTextCursor>
#include <algorithm>
#include <array>
#include <vector>

namespace zor {

namespace {

namespace E = EditorControl;

// The designed window, in dialog units.
constexpr int kWidth = 320, kHeight = 300;
constexpr int kButtonY = 4, kButtonWidth = 40, kButtonHeight = 14, kButtonStep = 44;
constexpr int kRowHeight = 12, kRowStep = 14;
constexpr int kLabelX = 10, kLabelWidth = 52, kFieldX = 64, kShortField = 120;
constexpr int kLongField = 246;
constexpr int kGap = 4; // between the group box and the panes, and between the panes
constexpr UnitRect kFrame{4, 22, 312, 86};
// The areas follow from one another: the frame ends at 22 + 86 = 108, so with the gap of 4 this
// pane starts at 112. It ends at 182, the reply pane starts at 186 and ends at 296, 4 above the
// window's edge.
constexpr UnitRect kMessagePane{4, 112, 312, 70};
constexpr UnitRect kReplyPane{4, 186, 312, 110};
// The split bar: this many pixels directly above the reply pane.
constexpr int kBand = 3;

// Row 0 lies at 32 and row 4 at 88. With a height of 12 the last row ends at 100, inside the frame
// that ends at 108.
constexpr int Row(int row) {
    return 32 + row * kRowStep;
}

// Column 6, the last one used, starts at 4 + 6 * 44 = 268 and ends at 308 of the 320 units.
constexpr UnitRect Button(int column) {
    return {4 + column * kButtonStep, kButtonY, kButtonWidth, kButtonHeight};
}

constexpr UnitRect LongField(int row) {
    return {kFieldX, Row(row), kLongField, kRowHeight};
}

// The address field ends at 64 + 120 + 30 + 96 = 310, flush with the long fields, which end at 64
// + 246.
const HeaderFieldPlaces kPlaces{
    .from = {kFieldX, Row(0), kShortField, kRowHeight},
    .to = {kFieldX, Row(1), kShortField, kRowHeight},
    .subject = LongField(2),
    .conference = LongField(3),
    .tagline = LongField(4),
    .isPrivate = {kFieldX + kShortField + 10, Row(0), 110, kRowHeight},
    .save = Button(0),
    .cancel = Button(1),
    .addressLabel = {kFieldX + kShortField + 10, Row(1) + 1, 18, kRowHeight - 2},
    .address = {kFieldX + kShortField + 30, Row(1), 96, kRowHeight}};

// Beside To, below Private Message; "Po&ll", as Alt+O is Copy's.
constexpr int kChoiceX = kFieldX + kShortField + 10, kChoiceLabelWidth = 24;
constexpr int kMessageChoiceWidth = 54, kPollChoiceWidth = 34;
// The Poll button starts at 194 + 24 + 54 + 4 = 276 and ends at 310, the right edge of the long
// fields.
constexpr PollChoicePlaces kPollChoice{
    .label = {kChoiceX, Row(1) + 1, kChoiceLabelWidth, kRowHeight - 2},
    .message = {kChoiceX + kChoiceLabelWidth + 2, Row(1), kMessageChoiceWidth, kRowHeight},
    .poll = {kChoiceX + kChoiceLabelWidth + kMessageChoiceWidth + 4, Row(1), kPollChoiceWidth,
             kRowHeight},
    .pollText = "Po&ll"};

// The buttons, the header fields and their labels keep their distance to the top edge; the
// group box and the message pane follow the width, the reply pane takes all the growth.
constexpr std::uint8_t kTop = LayoutRule::MoveUp;
constexpr std::uint8_t kTopWide = LayoutRule::MoveUp | LayoutRule::GrowWidth;
constexpr std::uint8_t kGrow = LayoutRule::GrowWidth | LayoutRule::GrowHeight;
// The array size has to follow the entries: a surplus entry does not compile, while a missing one
// leaves an empty rule at the end.
constexpr std::array<LayoutItem, 23> kRules{{
    {E::Save, kTop},       {E::Cancel, kTop}, {E::Quote, kTop},     {E::Import, kTop},
    {E::Cut, kTop},        {E::Copy, kTop},   {E::Paste, kTop},     {450, kTop},
    {451, kTop},           {452, kTop},       {453, kTop},          {454, kTop},
    {455, kTop},           {602, kTop},       {603, kTop},          {604, kTop},
    {605, kTop},           {606, kTop},       {E::Frame, kTopWide}, {E::MessagePane, kTopWide},
    {E::ReplyPane, kGrow}, {480, kTop},       {609, kTop},
}};

// The open editors, in the order they opened; changed on the main thread only.
std::vector<MessageEditor*> g_editors;

// `packet` must be the packet that holds `message`, which is not always the one the reply goes to.
// In edit mode the result carries no message text, as that mode shows only the reply pane.
EditorTexts PrepareTexts(const Packet& packet, const MessageHeader* message, int mode) {
    EditorTexts texts;
    if (mode == ComposeEdit && message != nullptr) {
        // The blank fill of the last block is no part of the text the user edits.
        texts.reply =
            ReadEditorText(BodyToEditorText(GetShownMessageText(packet, *message))) + '\n';
        return texts;
    }
    const std::string header = ExpandReplyHeader(packet, message);
    texts.reply = header + ExpandReplyFooter(packet, message) + '\n';
    // The cursor goes between header and footer, where the user writes. It is an offset in code
    // page 437 bytes, which FillPanes turns into a screen position.
    texts.replyCursor = header.size();
    if (message != nullptr) {
        // Quoting takes the text as shown: without colour codes, in its own encoding.
        std::string storage;
        // BodyToEditorText makes its own copy, so the result does not depend on `storage` or the
        // packet after the return.
        texts.message = BodyToEditorText(ShownBodyText(packet, *message, storage));
        texts.messageUtf8 = IsUtf8Message(packet, *message);
    }
    return texts;
}

template <class Pane> Pane* CreatePane(QWidget* editor, int id, const UnitRect& place) {
    auto* pane = PlaceControl(editor, new Pane(editor), id, place);
    // Lines as they will be sent: a quoted line broken across two rows would look like two.
    pane->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The editor's eventFilter learns from this which pane had the focus last.
    pane->installEventFilter(editor);
    return pane;
}

// The font of the message display, in which QWK text keeps its columns.
QFont MessageFont() {
    const auto display = QueryWindow(&ReadingHost::QueryMessageWindow);
    if (const QWidget* widget = WidgetOf(display)) {
        return widget->font();
    }
    // Without an open message display a fixed-width system font still keeps columns aligned.
    return QFontDatabase::systemFont(QFontDatabase::FixedFont);
}

} // namespace

// The steps depend on each other: the layout needs the controls, RestorePlacement needs the
// layout, and UseMessageFont must come after it to see which fonts were stored. The two-pane flag
// reads m_request, because `request` has been moved from by then.
MessageEditor::MessageEditor(ComposeRequest request, EditorTexts texts, bool subjectOrder,
                             QWidget* owner)
    : QDialog(owner), m_request(std::move(request)), m_texts(std::move(texts)),
      m_handle(RegisterWindow(this, this)),
      m_bothPanes(m_request.mode != ComposeEdit && m_request.message.has_value()) {
    setObjectName(QStringLiteral("messageEditor"));
    AssociateHelp(this, 21);
    setMouseTracking(true); // the pointer changes over the split bar
    resize(DialogSize(this, kWidth, kHeight));
    BuildControls();
    auto* deleteLine = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_D), this);
    connect(deleteLine, &QShortcut::activated, this, [this] { Command(E::DeleteLine); });
    auto* spelling = new QShortcut(QKeySequence(Qt::Key_F7), this);
    connect(spelling, &QShortcut::activated, this, [this] { Command(E::CheckSpelling); });
    m_layout = CreateDialogLayout(this, kRules, 0);
    // Filled here on the window thread: the values come from memory at once.
    FillHeaderFields(m_fields, ComputeHeaderFields(*m_request.packet, m_request, subjectOrder));
    ReduceSystemMenu(this);
    setWindowTitle(Cp437ToScreen(m_request.title));
    CentreOnOwner(this);
    RestorePlacement();
    UseMessageFont();
    g_editors.push_back(this);
    // Posted, not called, so the panes are filled from the event loop after construction has
    // finished.
    PostMsg(m_handle, UM_FILLPANES);
}

// Covers an editor that is deleted without Dismiss, for instance together with its parent window.
// After Dismiss the placement is already saved and the list entry gone, so nothing is done twice.
MessageEditor::~MessageEditor() {
    if (!m_dismissed) {
        SavePlacement();
        std::erase(g_editors, this);
    }
}

void MessageEditor::BuildControls() {
    m_frame = PlaceControl(this, new QGroupBox(this), E::Frame, kFrame);
    m_fields = CreateHeaderFields(this, InternalEditorFieldIds, kPlaces,
                                  QStringLiteral("&Private Message"));
    connect(m_fields.save, &QPushButton::clicked, this, [this] { Command(E::Save); });
    connect(m_fields.cancel, &QPushButton::clicked, this, [this] { Command(E::Cancel); });
    // Otherwise m_poll stays null, which Save takes as an ordinary message.
    if (OffersPoll(m_request)) {
        m_poll = CreatePollChoice(this, m_fields, kPollChoice);
    }
    const struct {
        int id;
        const char* text;
        int column;
    } buttons[] = {{E::Quote, "&Quote", 2},
                   {E::Import, "&Import", 3},
                   {E::Cut, "&Cut", 4},
                   {E::Copy, "C&opy", 5},
                   {E::Paste, "P&aste", 6}};
    for (const auto& button : buttons) {
        auto* push = PlaceControl(this, new QPushButton(QString::fromLatin1(button.text), this),
                                  button.id, Button(button.column));
        // The id is copied into the lambda, since `button` ends with its loop step.
        connect(push, &QPushButton::clicked, this, [this, id = button.id] { Command(id); });
    }
    const struct {
        int id;
        const char* text;
        int row;
    } labels[] = {{602, "From:", 0},
                  {603, "To:", 1},
                  {604, "Subject:", 2},
                  {605, "Conference:", 3},
                  {606, "Tagline:", 4}};
    for (const auto& label : labels) {
        PlaceControl(this, new QLabel(QString::fromLatin1(label.text), this), label.id,
                     {kLabelX, Row(label.row) + 1, kLabelWidth, kRowHeight - 2});
    }
    m_message = CreatePane<QPlainTextEdit>(this, E::MessagePane, kMessagePane);
    m_message->setReadOnly(true);
    m_reply = CreatePane<MarkedReplyPane>(this, E::ReplyPane, kReplyPane);
    // Replaces unsuitable characters as they enter, so Save does not meet text that code page 437
    // cannot hold.
    KeepToCp437(m_reply);
    m_reply->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_reply, &QWidget::customContextMenuRequested, this, &MessageEditor::ShowReplyMenu);
    // The bar drawn while dragging is a widget of its own, so the panes keep their places until
    // the mouse button is released.
    m_outline = new QWidget(this);
    m_outline->setAutoFillBackground(true);
    m_outline->setBackgroundRole(QPalette::WindowText);
    m_outline->hide();
    // Without an answered message there is nothing to show or quote. Disabling Quote also protects
    // Quote(), which reads m_request.message without testing it.
    if (m_bothPanes) {
        SpanMessagePane();
        return;
    }
    m_message->hide();
    TakeMessagePaneRoom();
    FindControl(this, E::Quote)->setEnabled(false);
}

// No answered message: the reply pane takes the message pane's room.
void MessageEditor::TakeMessagePaneRoom() {
    // setTop keeps the bottom edge, so the pane grows upwards: in designed units from 186-296 to
    // 112-296, a height of 184 instead of 110.
    QRect reply = m_reply->geometry();
    reply.setTop(m_message->geometry().top());
    m_reply->setGeometry(reply);
}

MsgParam MessageEditor::HandleMessage(std::uint32_t msg, MsgParam mp1, MsgParam) {
    switch (msg) {
    case UM_FILLPANES:
        FillPanes();
        return 0;
    case UM_MOVESPLITBAR:
        // The parameter is the wanted top of the reply pane in window pixels.
        MoveSplitBar(int(mp1));
        return 0;
    default:
        return 0;
    }
}

void MessageEditor::Command(int id) {
    switch (id) {
    case E::Save:
        this->Save();
        break;
    case E::Cancel:
        this->Cancel();
        break;
    case E::Quote:
        this->Quote();
        break;
    case E::Import:
        this->Import();
        break;
    // Clicking the button may take the focus out of the pane, so the remembered pane decides and
    // not the current focus. In the read-only message pane Cut changes nothing.
    case E::Cut:
        (m_focusedPane == E::MessagePane ? m_message : m_reply)->cut();
        break;
    case E::Copy:
        (m_focusedPane == E::MessagePane ? m_message : m_reply)->copy();
        break;
    // The message pane is read-only, so pasting goes to the reply pane wherever the focus was.
    case E::Paste:
        m_reply->paste();
        m_reply->setFocus();
        break;
    case E::DeleteLine:
        this->DeleteLine();
        break;
    case E::CheckSpelling:
        this->CheckSpelling();
        break;
    default:
        break;
    }
}

// Meant to run once: it empties m_texts at the end, and a second UM_FILLPANES would replace the
// reply with nothing.
void MessageEditor::FillPanes() {
    m_reply->setPlainText(Cp437ToScreen(m_texts.reply));
    QTextCursor cursor = m_reply->textCursor();
    // The stored offset counts code page 437 bytes, while a text cursor counts UTF-16 units.
    // Converting the part before the offset and taking its length gives the matching position.
    cursor.setPosition(
        int(Cp437ToScreen(std::string_view(m_texts.reply).substr(0, m_texts.replyCursor)).size()));
    m_reply->setTextCursor(cursor);
    // What the editor put there is no change of the user's: Cancel asks only after typing.
    m_reply->document()->setModified(false);
    if (m_bothPanes) {
        // The message pane keeps the message's own encoding, so it can show characters that the
        // reply pane would replace.
        m_message->setPlainText(m_texts.messageUtf8 ? QString::fromStdString(m_texts.message)
                                                    : Cp437ToScreen(m_texts.message));
    }
    m_texts = {};
    if (m_request.mode == ComposeEdit) {
        m_reply->setFocus();
    } else {
        m_fields.to->setFocus();
    }
    StartSpelling();
}

// After the panes are filled, so that a missing dictionary is told over the whole editor.
void MessageEditor::StartSpelling() {
    // Without a checker m_spelling stays null: F7 then does nothing and the menu entry is
    // disabled.
    if (std::shared_ptr<SpellChecker> checker = ReplySpellChecker(m_handle)) {
        m_spelling = new SpellHighlighter(m_reply->document(), std::move(checker));
        m_reply->SetSpelling(m_spelling);
    }
}

void MessageEditor::CheckSpelling() {
    if (m_spelling == nullptr) {
        return;
    }
    auto* dialog = new SpellingDialog(m_reply, *m_spelling, m_handle);
    // open() returns at once, so the dialog has to outlive this function and is created on the
    // heap.
    dialog->open();
}

void MessageEditor::ShowReplyMenu(const QPoint& at) {
    QMenu* menu = m_reply->createStandardContextMenu(at);
    menu->setObjectName(QStringLiteral("replyMenu"));
    // The caller owns a standard context menu, and popup() returns while it is still open, so the
    // menu deletes itself on closing.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (m_spelling != nullptr) {
        AddSpellingActions(menu, at);
    }
    menu->addSeparator();
    QAction* check = menu->addAction(QStringLiteral("Check &Spelling..."), this,
                                     [this] { Command(E::CheckSpelling); });
    check->setShortcut(QKeySequence(Qt::Key_F7));
    check->setEnabled(m_spelling != nullptr);
    // `at` is in viewport coordinates, so the viewport and not the pane has to map it to the
    // screen.
    menu->popup(m_reply->viewport()->mapToGlobal(at));
}

// A marked word under the pointer: its suggestions, Add to Dictionary and Ignore go first.
void MessageEditor::AddSpellingActions(QMenu* menu, const QPoint& at) {
    const std::optional<Misspelling> misspelt =
        m_spelling->MisspeltAt(m_reply->cursorForPosition(at).position());
    if (!misspelt) {
        return;
    }
    // Everything below is inserted before this action, which keeps the order of insertion:
    // suggestions, separator, Add and Ignore, separator, then the standard entries. With an empty
    // menu it is null and insertAction appends.
    QAction* first = menu->actions().value(0);
    const std::vector<std::string> suggestions = m_spelling->Checker().Suggestions(misspelt->word);
    for (const std::string& suggestion : suggestions) {
        auto* action = new QAction(QString::fromStdString(suggestion), menu);
        // The word's place and the suggestion are captured by value, because the action is
        // triggered after this function has returned.
        connect(action, &QAction::triggered, this,
                [this, misspelt, suggestion] { ReplaceMisspelt(m_reply, *misspelt, suggestion); });
        menu->insertAction(first, action);
    }
    if (suggestions.empty()) {
        auto* none = new QAction(QStringLiteral("(No Suggestions)"), menu);
        none->setEnabled(false);
        menu->insertAction(first, none);
    }
    menu->insertSeparator(first);
    auto* add = new QAction(QStringLiteral("&Add to Dictionary"), menu);
    connect(add, &QAction::triggered, this,
            [this, word = misspelt->word] { AddToDictionary(*m_spelling, word, m_handle); });
    auto* ignore = new QAction(QStringLiteral("&Ignore"), menu);
    connect(ignore, &QAction::triggered, this,
            [this, word = misspelt->word] { IgnoreWord(*m_spelling, word); });
    menu->insertActions(first, {add, ignore});
    menu->insertSeparator(first);
}

void MessageEditor::Save() {
    // A poll branches off before the field check, since From and To are disabled for it.
    if (m_poll != nullptr && m_poll->isChecked()) {
        PostPoll();
        return;
    }
    const ReplyFields fields = ReadHeaderFields(m_fields);
    if (!ConfirmHeaderFields(m_fields, fields, m_handle)) {
        return;
    }
    // The loaded packet is fetched again and only compared with the request's pointer, which may
    // be out of date by the time the user saves. The reply is built through the fetched pointer.
    auto* packet = QueryPacket();
    const std::string text = ReadEditorText(ScreenToCp437(m_reply->toPlainText()));
    // An empty text stores nothing and the editor closes as after a save; a text the store
    // refused stays here (the store has said why) so that it is not lost.
    if (packet != nullptr && packet == m_request.packet && !text.empty() &&
        !BuildReplyBlock(*packet, fields, m_request, text)) {
        return;
    }
    // Both messages are posted, so their receivers act on them later, outside this call.
    PostMsg(m_request.owner, UM_REPLYSAVED);
    PostMsg(QueryWindow(&ReadingHost::QueryConferenceDialog), UM_SELECTCURRENTCONFERENCE);
    Dismiss();
}

// Back here with everything kept when the poll dialog is cancelled.
void MessageEditor::PostPoll() {
    auto* packet = QueryPacket();
    // The order of the tests matters: the poll dialog opens only when the packet is still the one
    // the editor was opened for.
    if (packet == nullptr || packet != m_request.packet ||
        !PostPollFromFields(*packet, m_fields,
                            ReadEditorText(ScreenToCp437(m_reply->toPlainText())), this)) {
        return;
    }
    PostMsg(m_request.owner, UM_REPLYSAVED);
    PostMsg(QueryWindow(&ReadingHost::QueryConferenceDialog), UM_SELECTCURRENTCONFERENCE);
    Dismiss();
}

// Returns whether the editor closed, on which CloseMessageEditors relies. Only changes to the
// reply text bring up the question; FillPanes cleared the mark after its own insertions.
bool MessageEditor::Cancel() {
    if (m_reply->document()->isModified() &&
        ShowMessage(m_handle, Text::AbandonEdits, QuestionStyle) != MBID_YES) {
        return false;
    }
    Dismiss();
    return true;
}

// Escape ends here. Going through Cancel keeps the question and the clean-up that a plain
// QDialog::reject would bypass.
void MessageEditor::reject() {
    Cancel();
}

void MessageEditor::closeEvent(QCloseEvent* event) {
    event->ignore(); // Cancel decides, and closes by itself
    Cancel();
}

void MessageEditor::Quote() {
    QTextCursor selection = m_message->textCursor();
    // Without a selection the whole message is quoted, and it stays selected in the pane to show
    // what was taken.
    if (!selection.hasSelection()) {
        selection.select(QTextCursor::Document);
        m_message->setTextCursor(selection);
    }
    InsertIntoReply(
        Cp437ToScreen(QuoteSelection(ScreenToCp437(selection.selectedText()), *m_request.message)));
}

void MessageEditor::Import() {
    QFileDialog dialog(this, QStringLiteral("Import Text File To Message"),
                       QString::fromStdString(GetProgramDir()));
    dialog.setObjectName(QStringLiteral("importDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("&Import"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return;
    }
    // encodeName gives the path in the file system's encoding, the form in which it is opened and
    // later shown in the warning.
    const std::string path = QFile::encodeName(dialog.selectedFiles().first()).toStdString();
    std::vector<char> data;
    // A file that cannot be read inserts nothing.
    if (ReadWholeFile(path, false, data) != 0) {
        return;
    }
    std::size_t lacking = 0;
    InsertIntoReply(
        Cp437ToScreen(TextFileToCp437(std::string_view(data.data(), data.size()), lacking)));
    // The text has already been inserted by now; the warning only tells that some characters were
    // replaced.
    if (lacking > 0) {
        ShowMessage(m_handle, Text::CharactersReplaced, WarningStyle, path.c_str());
    }
}

void MessageEditor::DeleteLine() {
    // UTF-16 text and cursor positions count alike, so the offsets need no conversion. With
    // "one\ntwo" and the cursor at 1 the range 0 to 4 goes and "two" stays; at 5 the range 4 to 7
    // goes and an empty last line stays.
    const TextRange line = DeleteLineRange(m_reply->toPlainText().toStdU16String(),
                                           std::size_t(m_reply->textCursor().position()));
    m_reply->setUpdatesEnabled(false);
    QTextCursor cursor = m_reply->textCursor();
    cursor.setPosition(int(line.begin));
    cursor.setPosition(int(line.end), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    m_reply->setTextCursor(cursor);
    m_reply->setUpdatesEnabled(true);
}

// Inserts at the cursor and replaces a selection in the reply. An empty text leaves cursor,
// selection and focus as they are.
void MessageEditor::InsertIntoReply(const QString& text) {
    if (text.isEmpty()) {
        return;
    }
    QTextCursor cursor = m_reply->textCursor();
    cursor.insertText(text);
    // textCursor() returned a copy, so the pane has to be given the moved one.
    m_reply->setTextCursor(cursor);
    m_reply->setFocus();
}

bool MessageEditor::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        if (watched == m_message) {
            // Only focus gained by a pane counts, so the value survives a move to a button or
            // header field. The event itself is passed on.
            m_focusedPane = E::MessagePane;
        } else if (watched == m_reply) {
            m_focusedPane = E::ReplyPane;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void MessageEditor::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // The layout has placed the panes again from their designed units in the new font.
    if (event->type() == QEvent::FontChange && !m_bothPanes && m_layout) {
        // The pane is back at its designed height, so it has to take the hidden pane's room again,
        // and the layout has to learn the new size.
        TakeMessagePaneRoom();
        RefreshLayoutItemSize(this, *m_layout, E::ReplyPane);
    }
}

void MessageEditor::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event); // the layout has moved the controls by now
    // m_layout is still null for events that arrive during construction. Afterwards the message
    // pane is fitted again to the reply pane's new top.
    if (m_bothPanes && m_layout) {
        SpanMessagePane();
        RefreshLayoutItemSize(this, *m_layout, E::MessagePane);
    }
}

bool MessageEditor::OnSplitBar(const QPoint& at) const {
    const QRect reply = m_reply->geometry();
    // For a reply pane whose top is at 200 the bar covers the rows 197 to 199. With one pane there
    // is no bar.
    return m_bothPanes && at.x() >= reply.left() && at.x() <= reply.right() &&
           at.y() >= reply.top() - kBand && at.y() < reply.top();
}

SplitBarLimits MessageEditor::DragLimits() const {
    // QRect::bottom() is the last row inside the pane, so one is added to get the edge below it.
    return ComputeSplitBarLimits(m_message->geometry().top(), m_reply->geometry().bottom() + 1,
                                 Gap(),
                                 style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this));
}

void MessageEditor::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (event->button() != Qt::LeftButton || !OnSplitBar(at)) {
        QDialog::mousePressEvent(event);
        return;
    }
    m_dragging = true;
    // Keeps the bar from jumping to the pointer: with the pane's top at 200 and a press at 198 the
    // offset is 2, and a pointer at 250 puts the top at 252.
    m_grabOffset = m_reply->geometry().top() - at.y();
    // Also sets m_barPosition, so a release without any movement has a valid position to send.
    DrawOutline(at.y());
}

void MessageEditor::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (m_dragging) {
        DrawOutline(at.y());
        return;
    }
    const bool over = OnSplitBar(at);
    // The cursor is changed only when the pointer enters or leaves the bar, not on every movement.
    if (over != m_pointerShown) {
        m_pointerShown = over;
        if (over) {
            setCursor(Qt::SizeVerCursor);
        } else {
            unsetCursor();
        }
    }
    QDialog::mouseMoveEvent(event);
}

void MessageEditor::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_dragging || event->button() != Qt::LeftButton) {
        QDialog::mouseReleaseEvent(event);
        return;
    }
    m_dragging = false;
    m_outline->hide();
    SendMsg(m_handle, UM_MOVESPLITBAR, m_barPosition);
}

void MessageEditor::DrawOutline(int y) {
    // m_barPosition is the reply pane's future top, already within the limits; the outline lies
    // kBand pixels above it.
    m_barPosition = ClampSplitBar(y + m_grabOffset, DragLimits());
    const QRect reply = m_reply->geometry();
    m_outline->setGeometry(reply.left(), m_barPosition - kBand, reply.width(), kBand);
    m_outline->show();
    // The outline is a sibling of the panes and would otherwise be hidden where it crosses them.
    m_outline->raise();
}

void MessageEditor::MoveSplitBar(int top) {
    if (!m_bothPanes) {
        return;
    }
    QRect reply = m_reply->geometry();
    // Clamped here as well, because RestorePlacement passes a top computed from a stored height
    // that may not suit the present window.
    reply.setTop(ClampSplitBar(top, DragLimits()));
    m_reply->setGeometry(reply);
    // Must follow the reply pane's change, because the message pane takes its bottom from that
    // pane's top.
    SpanMessagePane();
    RefreshLayoutItemSize(this, *m_layout, E::ReplyPane);
    RefreshLayoutItemSize(this, *m_layout, E::MessagePane);
}

void MessageEditor::SpanMessagePane() {
    QRect pane = m_message->geometry();
    pane.setTop(m_frame->geometry().bottom() + 1 + Gap());
    // bottom() is inclusive, hence the 1 in both lines. With a gap of 8, a frame bottom of 199 and
    // a reply top of 400, the pane runs from 208 to 391 and leaves the rows 392 to 399 free.
    pane.setBottom(m_reply->geometry().top() - Gap() - 1);
    m_message->setGeometry(pane);
}

int MessageEditor::Gap() const {
    // Converted on each call, since the pixel size of a dialog unit depends on the font.
    return DialogSize(this, kGap, kGap).height();
}

void MessageEditor::RestorePlacement() {
    RestoreWindowSettings(this, E::MessagePane, WindowName::MsgEditOriginal);
    RestoreWindowSettings(this, E::ReplyPane, WindowName::MsgEditReply);
    // The hidden window gets its resize event only when shown: lay the controls out for the
    // restored size now, so that the stored pane height below is taken as it is.
    ApplyDialogLayout(this, *m_layout, QRect(pos(), size()), QRect(pos(), m_layout->applied));
    if (!m_bothPanes) {
        return;
    }
    SpanMessagePane();
    RefreshLayoutItemSize(this, *m_layout, E::MessagePane);
    // Zero means no height is stored and the laid-out one stays. A stored 250 with the pane's
    // lower edge at 600 gives a top of 350, which MoveSplitBar then limits.
    if (const int height = Query(Key::ReplyPaneHeight); height > 0) {
        MoveSplitBar(m_reply->geometry().bottom() + 1 - height);
    }
}

void MessageEditor::UseMessageFont() {
    // A font stored for the editor or for a pane is the user's; the rest show the message
    // font.
    if (testAttribute(Qt::WA_SetFont)) {
        return;
    }
    const QFont font = MessageFont();
    // The cast is needed because the list in braces must have a single element type.
    for (QPlainTextEdit* pane : {m_message, static_cast<QPlainTextEdit*>(m_reply)}) {
        if (!pane->testAttribute(Qt::WA_SetFont)) {
            pane->setFont(font);
        }
    }
}

void MessageEditor::SavePlacement() {
    // With one pane the height includes the message pane's room; writing it would spoil the split
    // for the next two-pane editor.
    if (m_bothPanes) {
        Write(Key::ReplyPaneHeight, m_reply->height());
    }
    // The panes' fonts and colours are read, never written: stored, the message font they
    // show would stay when the message font changes.
    SaveWindowSettings(this, 0, WindowName::MsgEditOriginal);
    SaveWindowSettings(this, 0, WindowName::MsgEditReply);
}

void MessageEditor::Dismiss() {
    if (m_dismissed) {
        return;
    }
    // Blocks a second run and tells the destructor that saving and removal are done.
    m_dismissed = true;
    SavePlacement();
    std::erase(g_editors, this);
    hide();
    // Deletion waits for the event loop, because this runs inside handlers of the editor's own
    // buttons and events.
    deleteLater();
    // The owner's widget may be gone by now, so it is looked up through its handle and tested.
    if (QWidget* owner = WidgetOf(m_request.owner)) {
        owner->activateWindow();
    }
}

MessageEditor* OpenMessageEditor(Packet& packet, WindowHandle owner, const MessageHeader* message,
                                 const std::string& title, int mode, const Packet* holder) {
    // The limit is tested before any text is prepared; the caller then gets null and the owner a
    // posted warning.
    if (int(g_editors.size()) >= MaxMessageEditors) {
        PostMessageBox(owner, Text::TooManyEditors, WarningStyle);
        return nullptr;
    }
    // The texts are read from the packet that holds the message, while the request below names
    // `packet` as the one to write to.
    EditorTexts texts = PrepareTexts(holder != nullptr ? *holder : packet, message, mode);
    const bool subjectOrder = IsSubjectOrder(QuerySortOrder());
    auto* editor =
        new MessageEditor(MakeComposeRequest(packet, owner, message, title, mode, holder),
                          std::move(texts), subjectOrder, WidgetOf(owner));
    editor->show();
    return editor;
}

int OpenMessageEditorCount() {
    return int(g_editors.size());
}

bool CloseMessageEditors() {
    // Works on a copy, because a successful Cancel removes its editor from g_editors and would
    // invalidate the loop.
    const std::vector<MessageEditor*> open = g_editors;
    for (MessageEditor* editor : open) {
        // The first refusal ends the round: that editor comes to the front, later ones are not
        // asked, and those already closed stay closed.
        if (!editor->Cancel()) {
            editor->raise();
            editor->activateWindow();
            return false;
        }
    }
    return true;
}

} // namespace zor
