// The internal message editor: a modeless window in which the user writes a new message or
// a reply, or changes a stored reply. For a reply the answered message shows in a read-only
// pane above the reply pane, to be quoted from; a split bar between the panes shares their
// height. Up to four editors are open at once while the main window stays usable.
#pragma once

#include "compose/EditorText.h"
#include "compose/HeaderFieldControls.h"
#include "platform/QtWindowMessage.h"
#include "ui/DialogLayout.h"

#include <QDialog>
#include <memory>
#include <string>

class QGroupBox;
class QMenu;
class QPlainTextEdit;
class QPoint;
class QRadioButton;

namespace zor {

class MarkedReplyPane;
class SpellHighlighter;

// Posted to itself once created: puts the prepared texts into the panes.
constexpr std::uint32_t UM_FILLPANES = WM_USER + 201;
// Moves the split bar: first, the reply pane's new top in the window (pixels).
constexpr std::uint32_t UM_MOVESPLITBAR = WM_USER;

constexpr int MaxMessageEditors = 4;

namespace EditorControl {
constexpr int Save = 458;
constexpr int Cancel = 2;
constexpr int Quote = 459;
constexpr int Import = 465;
constexpr int Cut = 462;
constexpr int Copy = 463;
constexpr int Paste = 464;
constexpr int DeleteLine = 510;    // Alt+D
constexpr int CheckSpelling = 466; // F7, and the reply pane's menu
constexpr int Frame = 601;
constexpr int MessagePane = 456;
constexpr int ReplyPane = 457;
} // namespace EditorControl

// What the panes get when the editor is filled (CP437).
struct EditorTexts {
    std::string reply;
    std::size_t replyCursor = 0; // where the cursor goes in the reply text
    std::string message;         // the answered message; empty without a message pane
    bool messageUtf8 = false;    // message is UTF-8, else code page 437
};

class MessageEditor : public QDialog, public MessageWindow {
    Q_OBJECT
public:
    MessageEditor(ComposeRequest request, EditorTexts texts, bool subjectOrder, QWidget* owner);
    ~MessageEditor() override;

    MsgParam HandleMessage(std::uint32_t msg, MsgParam mp1, MsgParam mp2) override;
    WindowHandle Handle() const { return m_handle; }
    // Cancel: asks Text::AbandonEdits when the reply changed; false when the user kept the editor.
    bool Cancel();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override; // Escape: as Cancel

private:
    void BuildControls();
    void Command(int id);
    void FillPanes();
    void Save();
    void PostPoll();
    void Quote();
    void Import();
    void DeleteLine();
    void StartSpelling();
    void CheckSpelling();
    void ShowReplyMenu(const QPoint& at);
    void AddSpellingActions(QMenu* menu, const QPoint& at);
    void InsertIntoReply(const QString& text);
    bool OnSplitBar(const QPoint& at) const;
    SplitBarLimits DragLimits() const;
    void DrawOutline(int y);
    void MoveSplitBar(int top);
    void SpanMessagePane();
    void TakeMessagePaneRoom();
    int Gap() const;
    void RestorePlacement();
    void UseMessageFont();
    void SavePlacement();
    void Dismiss();

    ComposeRequest m_request;
    EditorTexts m_texts;
    WindowHandle m_handle;
    HeaderFieldControls m_fields;
    QRadioButton* m_poll = nullptr; // offered for a new message where the board takes polls
    QGroupBox* m_frame = nullptr;
    QPlainTextEdit* m_message = nullptr;
    MarkedReplyPane* m_reply = nullptr;
    SpellHighlighter* m_spelling = nullptr; // none while checking is off
    QWidget* m_outline = nullptr;           // the split bar while it is dragged
    std::unique_ptr<DialogLayout> m_layout;
    bool m_bothPanes = false;
    bool m_dragging = false;
    int m_grabOffset = 0; // from the pointer to the reply pane's top when the drag began
    bool m_pointerShown = false;
    int m_barPosition = 0;
    int m_focusedPane = EditorControl::ReplyPane;
    bool m_dismissed = false;
};

// Opens an editor for the message (nullptr: a new message) and shows it; with four open,
// the owner shows Text::TooManyEditors instead and nullptr is returned.
// `holder`: the packet that holds `message` where that is not `packet`, the one written to.
MessageEditor* OpenMessageEditor(Packet& packet, WindowHandle owner, const MessageHeader* message,
                                 const std::string& title, int mode,
                                 const Packet* holder = nullptr);
int OpenMessageEditorCount();
// Closes every open editor as Cancel does, before the packet they write to closes. False
// when the user kept one whose text changed: the packet must stay open.
bool CloseMessageEditors();

} // namespace zor
