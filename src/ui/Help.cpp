/*
 * Turns a request for help into a page file and an anchor, and shows them in one shared browser
 * window. Windows carry a number in a dynamic property, and a key filter on the application
 * catches F1, walks up from the widget to that property and looks the collected control ids up in
 * the tables. The result is a HelpPlace, which Show checks against the page before it opens it.
 * The shared state is the HelpInstance: until CreateHelpInstance has found the folder of the
 * pages, requests end in ShowOrComplain without any effect.
 */
#include "ui/Help.h"

#include "core/Paths.h"
#include "platform/MessageBox.h"
#include "platform/QtWindowMessage.h"
#include "resources/StringTable.h"
#include "ui/DialogUtil.h"
#include "ui/WindowPlacement.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QTextBrowser>
#include <QToolBar>
#include <QUrl>
#include <algorithm>
#include <array>
#include <vector>

namespace zor {

namespace {

// Edit Tagline File and Edit Twit File (423, 424) and the thread order (425) are items of the
// Setup menu too.
constexpr HelpItem MainItems[] = {
    {150, 165, 410}, {400, 409, 402}, {410, 425, 403}, {430, 442, 404},  {450, 472, 405},
    {480, 484, 406}, {490, 494, 407}, {501, 504, 408}, {506, 506, 2000},
};
constexpr HelpItem ConferenceItems[] = {{2, 2, 520}, {230, 230, 520}, {232, 235, 520}};
constexpr HelpItem MessageItems[] = {{2, 2, 510}, {230, 231, 510}, {236, 236, 510}};
constexpr HelpItem FoundItems[] = {{2, 2, 510}, {230, 231, 510}, {237, 237, 510}, {242, 243, 510}};
constexpr HelpItem BookmarkItems[] = {{2, 2, 510}, {230, 231, 510}, {241, 241, 510}};
constexpr HelpItem HeaderItems[] = {{280, 286, 1100}};
constexpr HelpItem FindItems[] = {{290, 291, 1000}, {292, 294, 1002}, {295, 299, 1001}};
constexpr HelpItem ProductItems[] = {{1, 1, 2000}};
constexpr HelpItem EditorItems[] = {{2, 2, 1101}, {450, 464, 1101}};
constexpr HelpItem NotebookItems[] = {
    {1, 2, 600},     {420, 420, 600}, {266, 269, 610}, {271, 271, 610}, {274, 274, 610},
    {277, 279, 610}, {250, 250, 611}, {251, 251, 612}, {252, 252, 613}, {253, 253, 614},
    {255, 255, 615}, {256, 256, 616}, {265, 265, 621}, {270, 270, 621}, {272, 273, 621},
    {275, 276, 621}, {260, 264, 622}, {257, 259, 623}, {330, 339, 630}, {400, 400, 640},
    {380, 390, 650}, {470, 480, 660}, {340, 344, 670},
};

// The close buttons of the packer status (11), packet information (12) and viewer (15) show
// their own dialog's topic, not the product information.
constexpr int D = HelpPanel::Dialogs;
// FindWindow searches by the first number. In window 3, control 233 lies in 232..235 and gives
// panel 520; window 11 has neither items nor a page, so F1 there ends at the section "dialog11" of
// the dialogs page.
const HelpWindow Table[] = {
    {1, HelpPanel::MainWindow, MainItems},
    {2, D, ProductItems, 2000},
    {3, D, ConferenceItems, 520},
    {4, D, MessageItems, 510},
    {7, D, HeaderItems, 1100},
    {8, D, FoundItems, 510},
    {9, D, FindItems, 1000},
    {10, D, BookmarkItems, 510},
    {11, D, {}},
    {12, D, {}},
    {13, D, {}},
    {14, D, {}},
    {15, D, {}},
    {18, D, {}},
    {19, D, {}},
    {21, D, EditorItems, 1101},
    {22, D, {}},
    {30, 600, NotebookItems},
    {256, HelpPanel::OpenPacket, {}},
};

// Ties a panel number to the page that holds its anchor; several panels can share one file.
struct PanelPage {
    int panel;
    const char* file; // nullptr: the index file
};
// A panel number used in the item tables must have a row here, else PlaceOfPanel gives an empty
// place and F1 on that item finds nothing to show.
constexpr PanelPage Pages[] = {
    {100, "dialogs.html"},  {200, "keys.html"},     {400, "reading.html"}, {402, "reading.html"},
    {403, "reading.html"},  {404, "reading.html"},  {405, "reading.html"}, {406, "reading.html"},
    {407, "reading.html"},  {408, "reading.html"},  {410, "reading.html"}, {510, "lists.html"},
    {520, "lists.html"},    {530, "files.html"},    {540, "files.html"},   {600, "setup.html"},
    {610, "setup.html"},    {611, "setup.html"},    {612, "setup.html"},   {613, "setup.html"},
    {614, "setup.html"},    {615, "setup.html"},    {616, "setup.html"},   {621, "setup.html"},
    {622, "setup.html"},    {623, "setup.html"},    {630, "setup.html"},   {640, "setup.html"},
    {650, "setup.html"},    {660, "setup.html"},    {670, "setup.html"},   {1000, "find.html"},
    {1001, "find.html"},    {1002, "find.html"},    {1003, "find.html"},   {1100, "replies.html"},
    {1101, "replies.html"}, {1102, "replies.html"}, {2000, nullptr},
};

// Derived from Pages at compile time, so the list given out by HelpPanels cannot differ from the
// panels that have a page.
constexpr auto PanelNumbers = [] {
    std::array<int, std::size(Pages)> numbers{};
    std::transform(std::begin(Pages), std::end(Pages), numbers.begin(),
                   [](const PanelPage& page) { return page.panel; });
    return numbers;
}();

// Names of the dynamic properties that PlaceFrom looks for. A widget without the property returns
// an invalid QVariant, which is how the walk tells "not set" from a number.
constexpr const char* WindowProperty = "zorHelpWindow";
constexpr const char* PanelProperty = "zorHelpPanel";
constexpr std::string_view PlacementName = "HelpWnd";

// "ZORMAIL.HLP" names the index page "ZORMAIL.html".
QString IndexFile() {
    // completeBaseName drops just the last suffix. With no library name the result is empty, which
    // the callers take as "no help".
    const QString library = QString::fromStdString(LoadMessageString(Text::HelpLibrary, 20));
    return library.isEmpty() ? QString() : QFileInfo(library).completeBaseName() + ".html";
}

QString PanelAnchor(int panel) {
    return QStringLiteral("panel%1").arg(panel);
}

const HelpWindow* FindWindow(int window) {
    for (const HelpWindow& entry : Table) {
        if (entry.window == window) {
            return &entry;
        }
    }
    return nullptr;
}

// Both ends of a range count, and the first matching range wins. 0 stands for "not an item", so no
// row may use 0 as its panel.
int ItemPanel(const HelpWindow& entry, int control) {
    for (const HelpItem& item : entry.items) {
        if (control >= item.first && control <= item.last) {
            return item.panel;
        }
    }
    return 0;
}

// What F1 shows when the focus is on none of the window's items.
HelpPlace WindowPlace(const HelpWindow& entry) {
    // An extended panel of the window's own comes first, then the page that describes the dialog,
    // and last its section on the general dialogs page. Window 30 stops here with panel 600.
    if (entry.extendedPanel != HelpPanel::Dialogs) {
        return PlaceOfPanel(entry.extendedPanel);
    }
    if (entry.page != 0) {
        return PlaceOfPanel(entry.page);
    }
    // Just the file is taken from the Dialogs panel; its own anchor is replaced by the section of
    // this window.
    return {PlaceOfPanel(HelpPanel::Dialogs).file, QStringLiteral("dialog%1").arg(entry.window)};
}

// Reads the number out of an object name: "id230" gives 230, while "id", "id2x" or "helpToolBar"
// give 0. No range in the tables includes 0, so such widgets simply match nothing.
int ControlId(const QString& objectName) {
    if (!objectName.startsWith(QLatin1String("id"))) {
        return 0;
    }
    bool number = false;
    const int id = objectName.mid(2).toInt(&number);
    return number ? id : 0;
}

// The place F1 in `widget` asks for: the first control on the way up to its window that
// is an item of it (in a menu, the highlighted item first), else the window's own help.
HelpPlace PlaceFrom(QWidget* widget) {
    // Ids from the innermost widget outwards; the order decides which item wins when several of
    // them are in the table.
    std::vector<int> controls;
    if (auto* menu = qobject_cast<QMenu*>(widget); menu && menu->activeAction()) {
        controls.push_back(ControlId(menu->activeAction()->objectName()));
    }
    // parentWidget also leads from a dialog to its owner, so a dialog without either property is
    // answered by the window that owns it, with the ids met on the way tried against that window's
    // items.
    for (QWidget* at = widget; at; at = at->parentWidget()) {
        // Tested before the window property, so a fixed panel wins when a widget carries both.
        if (const QVariant panel = at->property(PanelProperty); panel.isValid()) {
            return PlaceOfPanel(panel.toInt());
        }
        if (const QVariant window = at->property(WindowProperty); window.isValid()) {
            const HelpWindow* entry = FindWindow(window.toInt());
            // A number that is not in the table ends the walk here; the owner further up is not
            // asked.
            if (!entry) {
                return {};
            }
            for (const int control : controls) {
                if (const int panel = ItemPanel(*entry, control); panel != 0) {
                    return PlaceOfPanel(panel);
                }
            }
            return WindowPlace(*entry);
        }
        controls.push_back(ControlId(at->objectName()));
    }
    return {};
}

// A browser with Back, Forward and Index above its page (in the viewport's top margin).
class HelpBrowser : public QTextBrowser {
public:
    explicit HelpBrowser(const QString& title) {
        setObjectName(QStringLiteral("helpWindow"));
        setWindowTitle(title);
        setOpenExternalLinks(true);
        // Created before any geometry is set, because PlaceBar, which resizeEvent calls too, uses
        // it.
        m_bar = new QToolBar(this);
        m_bar->setObjectName(QStringLiteral("helpToolBar"));
        m_bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        AddAction(QStringLiteral("&Back"), QStyle::SP_ArrowBack,
                  {QKeySequence::Back, QKeySequence(Qt::Key_Backspace)}, [this] { backward(); });
        AddAction(QStringLiteral("&Forward"), QStyle::SP_ArrowForward, {QKeySequence::Forward},
                  [this] { forward(); });
        AddAction(QStringLiteral("&Index"), QStyle::SP_DirHomeIcon,
                  {QKeySequence(Qt::ALT | Qt::Key_Home), QKeySequence(Qt::ALT | Qt::Key_I)},
                  [] { HelpIndex(); });
        // Escape has no button: the action is added to the window alone. Closing just hides the
        // browser, which keeps its page and history for the next request.
        auto* close = new QAction(this);
        close->setShortcut(Qt::Key_Escape);
        connect(close, &QAction::triggered, this, &QWidget::close);
        addAction(close);
        // The default has to come before the restore, since it would otherwise overwrite the saved
        // placement. PlaceBar runs last, when the bar holds its buttons and its size hint is
        // final.
        setGeometry(DefaultGeometry());
        RestoreWindowSettings(this, 0, PlacementName);
        PlaceBar();
    }
    // Runs when the browser is deleted, not when the user closes it, so the last placement is what
    // gets saved.
    ~HelpBrowser() override { SaveWindowSettings(this, 0, PlacementName); }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QTextBrowser::resizeEvent(event);
        PlaceBar();
    }

private:
    // At the right edge of the screen, beside the window asking for help, whole on the screen.
    QRect DefaultGeometry() const {
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // Clamped in each direction, so a small screen cuts the wanted size down. The height left
        // over is split evenly: 1040 free pixels and a window 600 high put its top 220 below the
        // top of the area.
        const QSize size = DialogSize(this, 340, 300).boundedTo(screen.size());
        return QRect(QPoint(screen.right() - size.width(),
                            screen.top() + (screen.height() - size.height()) / 2),
                     size);
    }
    // The lambda is connected with the browser as its context, so the connection ends with the
    // browser. Adding the action to the browser as well as to the bar ties its shortcuts to the
    // window itself.
    template <class Slot>
    void AddAction(const QString& text, QStyle::StandardPixmap icon,
                   const QList<QKeySequence>& keys, Slot slot) {
        QAction* action = m_bar->addAction(style()->standardIcon(icon), text);
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, slot);
        addAction(action);
    }
    // The margin moves the viewport down and the bar fills the gap. Changing it can resize the
    // viewport and bring resizeEvent back here; the height comes from the bar's size hint and not
    // from the window, so the second pass sets the same margin and it settles.
    void PlaceBar() {
        const int height = m_bar->sizeHint().height();
        setViewportMargins(0, height, 0, 0);
        const QRect inside = contentsRect();
        m_bar->setGeometry(inside.x(), inside.y(), inside.width(), height);
    }

    QToolBar* m_bar;
};

// State shared by the functions below; it exists once, in Instance().
struct HelpInstance {
    QString folder; // of the pages, empty when help is not available
    QString title;
    // QWidget: the pointer is read while the window is being destroyed (its hide event).
    QPointer<QWidget> window;
};

// Built on first use, so it can be asked for before CreateHelpInstance has run; the folder is then
// still empty.
HelpInstance& Instance() {
    static HelpInstance instance;
    return instance;
}

// The help window belongs to the modal dialog the user is in, so that it takes input while
// that one runs; it goes back to being a window of its own when the dialog closes.
void FollowModalDialog(QWidget* window) {
    // Null when no modal dialog runs, which makes the help window a top-level window again.
    QWidget* modal = QApplication::activeModalWidget();
    if (window->parentWidget() == modal) {
        return;
    }
    // setParent with window flags hides the widget and can move it, so the geometry is kept across
    // the call. Making it visible again is left to Show.
    const QRect geometry = window->geometry();
    window->setParent(modal, Qt::Window);
    window->setGeometry(geometry);
}

// Looks for the literal text, for example id="panel510" with double quotes, so a page must write
// its anchors in just that form. A file that cannot be opened counts as not holding it.
bool HoldsAnchor(const QString& path, const QString& anchor) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) &&
           file.readAll().contains(QStringLiteral("id=\"%1\"").arg(anchor).toUtf8());
}

// Shows the place; false when its page is missing.
bool Show(const HelpPlace& place) {
    HelpInstance& help = Instance();
    const QString path = QDir(help.folder).filePath(place.file);
    // Checked before the window is touched: on failure no browser is created and an open one keeps
    // its page.
    if (place.file.isEmpty() || !HoldsAnchor(path, place.anchor)) {
        return false;
    }
    // The QPointer is also null after a modal dialog has deleted the browser as its child; a new
    // one is then built.
    if (!help.window) {
        help.window = new HelpBrowser(help.title);
    }
    // The cast relies on the line above being the one place that assigns the pointer.
    auto* browser = static_cast<HelpBrowser*>(help.window.data());
    FollowModalDialog(browser);
    QUrl url = QUrl::fromLocalFile(path);
    url.setFragment(place.anchor);
    browser->setSource(url);
    browser->show();
    browser->raise();
    browser->activateWindow();
    return true;
}

// Two failures are kept apart: without a help folder nothing happens, while a missing page or
// anchor brings the message.
void ShowOrComplain(const HelpPlace& place) {
    if (IsHelpAvailable() && !Show(place)) {
        ShowMessage(GetMainWindow(), Text::HelpDisplayFailed, WarningStyle);
    }
}

// F1 anywhere in the program, and the help window leaving a dialog that closes.
class HelpKeyFilter : public QObject {
protected:
    // Installed on the application, so it sees the events of all objects in its thread. Qt
    // delivers a key press to the QWindow before the widget, and the widget test lets that first
    // delivery pass, so F1 is answered once. Hide events are watched but not consumed.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_F1 && key->modifiers() == Qt::NoModifier &&
                watched->isWidgetType()) {
                return Answer(static_cast<QWidget*>(watched));
            }
        } else if (event->type() == QEvent::Hide) {
            LeaveDialog(watched);
        }
        return false;
    }

private:
    // The key is consumed as soon as a place is found, even if help is not available and nothing
    // appears. Without a place it goes on to the widget as usual.
    static bool Answer(QWidget* widget) {
        const HelpPlace place = PlaceFrom(widget);
        if (place.file.isEmpty()) {
            return false;
        }
        ShowOrComplain(place);
        return true;
    }
    // Called for each hidden object, so it first checks that the object is the help window's
    // present parent. Released in time, the help window is not deleted along with the dialog.
    static void LeaveDialog(QObject* watched) {
        QWidget* window = Instance().window;
        if (window && window->parentWidget() && watched == window->parentWidget()) {
            // Read before setParent, which hides the window; a help window the user had closed
            // must stay closed.
            const bool visible = window->isVisible();
            const QRect geometry = window->geometry();
            window->setParent(nullptr, Qt::Window);
            window->setGeometry(geometry);
            window->setVisible(visible);
        }
    }
};

// Can be called any number of times, as the static pointer lets one filter in. It needs an
// existing application object, which becomes the filter's parent and deletes it.
void InstallKeyFilter() {
    static HelpKeyFilter* filter = nullptr;
    if (!filter) {
        filter = new HelpKeyFilter;
        filter->setParent(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(filter);
    }
}

} // namespace

std::span<const HelpWindow> HelpTable() {
    return Table;
}

std::span<const int> HelpPanels() {
    return PanelNumbers;
}

// Panel 1002 gives "find.html" and "panel1002"; panel 2000 has no file of its own and gives the
// index file. Callers recognise an unlisted panel by the empty file.
HelpPlace PlaceOfPanel(int panel) {
    for (const PanelPage& page : Pages) {
        if (page.panel == panel) {
            return {page.file ? QString::fromLatin1(page.file) : IndexFile(), PanelAnchor(panel)};
        }
    }
    return {};
}

// The lookup of PlaceFrom for one known control. In window 9, control 293 gives panel 1002, while
// control 5 is no item and falls back to the window's page, panel 1000.
HelpPlace PlaceOfHelp(int window, int control) {
    const HelpWindow* entry = FindWindow(window);
    if (!entry) {
        return {};
    }
    const int panel = ItemPanel(*entry, control);
    return panel != 0 ? PlaceOfPanel(panel) : WindowPlace(*entry);
}

QString FindHelpPages(const QString& programFolder) {
    const QString name = IndexFile();
    // Tried in this order, and the first folder with the index file wins. cleanPath then resolves
    // the "..": "/opt/bin/../share/zormail" becomes "/opt/share/zormail".
    const QStringList places = {programFolder, programFolder + "/../share/zormail",
                                QString::fromStdString(GetProgramDir())};
    for (const QString& place : places) {
        if (!name.isEmpty() && QFileInfo(QDir(place).filePath(name)).isFile()) {
            return QDir::cleanPath(place);
        }
    }
    return {};
}

void CreateHelpInstance(QWidget* /*owner*/) {
    HelpInstance& help = Instance();
    help.title = QString::fromStdString(LoadMessageString(Text::Title, 20));
    if (IndexFile().isEmpty() || help.title.isEmpty()) {
        return; // no help, silently
    }
    help.folder = FindHelpPages(QCoreApplication::applicationDirPath());
    // The filter is installed even so; with the folder empty, IsHelpAvailable keeps later requests
    // quiet, so the user sees this message just once per call.
    if (help.folder.isEmpty()) {
        ShowMessage(GetMainWindow(), Text::HelpLoadFailed, WarningStyle);
    }
    InstallKeyFilter();
}

void DestroyHelpInstance() {
    HelpInstance& help = Instance();
    // The browser's destructor saves its placement here. Clearing the folder afterwards turns
    // later requests into no-ops, although the key filter stays installed.
    delete help.window;
    help.folder.clear();
}

bool IsHelpAvailable() {
    return !Instance().folder.isEmpty();
}

// Stores the number on the widget and nothing else, so it can be called before the pages are
// found. A second call replaces the number.
void AssociateHelp(QWidget* window, int windowId) {
    window->setProperty(WindowProperty, windowId);
    InstallKeyFilter();
}

void AssociateHelpPanel(QWidget* window, int panel) {
    window->setProperty(PanelProperty, panel);
    InstallKeyFilter();
}

// Starts at the button, so the button's own id is the first to be tried against the window's
// items.
void RequestHelp(QWidget* from) {
    const HelpPlace place = PlaceFrom(from);
    if (!place.file.isEmpty()) {
        ShowOrComplain(place);
    }
}

// A positive number without a page is not ignored: its place is empty, Show fails and the message
// appears.
void ShowHelpPanel(int panel) {
    if (panel > 0) {
        ShowOrComplain(PlaceOfPanel(panel));
    }
}

// "index" and "using" are fixed anchors of the index file, not panels, so they do not go through
// Pages.
void HelpIndex() {
    ShowOrComplain({IndexFile(), QStringLiteral("index")});
}

void HelpGeneral(int extendedPanel) {
    ShowOrComplain(PlaceOfPanel(extendedPanel));
}

void HelpUsing() {
    ShowOrComplain({IndexFile(), QStringLiteral("using")});
}

void HelpKeys() {
    ShowOrComplain(PlaceOfPanel(HelpPanel::Keys));
}

} // namespace zor
