#include "ui/Help.h"

#include "core/Paths.h"
#include "platform/MessageBox.h"
#include "platform/QtWindowMessage.h"
#include "resources/StringTable.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>

namespace zor {

namespace {

constexpr int KeysPanel = 200;

struct HelpInstance {
    QString pages; // the HTML file, empty when help is not available
    QString title;
    QPointer<QTextBrowser> window;
};

HelpInstance& Instance() {
    static HelpInstance instance;
    return instance;
}

// "ZORMAIL.HLP" names the pages "ZORMAIL.html".
QString PagesName() {
    const QString library = QString::fromStdString(LoadMessageString(8, 20));
    return library.isEmpty() ? QString() : QFileInfo(library).completeBaseName() + ".html";
}

QString FindPages(const QString& name) {
    const QString programFolder = QCoreApplication::applicationDirPath();
    const QStringList places = {programFolder, programFolder + "/../share/zormail",
                                QString::fromStdString(GetProgramDir())};
    for (const QString& place : places) {
        const QString path = QDir(place).filePath(name);
        if (QFileInfo(path).isFile()) {
            return QDir::cleanPath(path);
        }
    }
    return {};
}

// Shows the pages at `anchor` (none: the top); false when they cannot be shown.
bool Show(const QString& anchor) {
    HelpInstance& help = Instance();
    if (help.pages.isEmpty() || !QFileInfo(help.pages).isFile()) {
        return false;
    }
    if (!help.window) {
        help.window = new QTextBrowser;
        help.window->setObjectName(QStringLiteral("helpWindow"));
        help.window->setAttribute(Qt::WA_DeleteOnClose);
        help.window->setWindowTitle(help.title);
        help.window->resize(640, 480);
    }
    QUrl url = QUrl::fromLocalFile(help.pages);
    url.setFragment(anchor);
    help.window->setSource(url);
    help.window->show();
    help.window->raise();
    return true;
}

void ShowOrComplain(const QString& anchor) {
    if (IsHelpAvailable() && !Show(anchor)) {
        ShowMessage(GetMainWindow(), 38, MB_OK | MB_WARNING | MB_MOVEABLE);
    }
}

QString PanelAnchor(int panel) {
    return QStringLiteral("panel%1").arg(panel);
}

} // namespace

void CreateHelpInstance(QWidget* /*owner*/) {
    HelpInstance& help = Instance();
    const QString name = PagesName();
    help.title = QString::fromStdString(LoadMessageString(9, 20));
    if (name.isEmpty() || help.title.isEmpty()) {
        return; // no help, silently
    }
    help.pages = FindPages(name);
    if (help.pages.isEmpty()) {
        ShowMessage(GetMainWindow(), 37, MB_OK | MB_WARNING | MB_MOVEABLE);
    }
}

void DestroyHelpInstance() {
    HelpInstance& help = Instance();
    delete help.window;
    help.pages.clear();
}

bool IsHelpAvailable() {
    return !Instance().pages.isEmpty();
}

void ShowHelpPanel(int panel) {
    if (IsHelpAvailable() && panel > 0 && !Show(PanelAnchor(panel))) {
        QApplication::beep();
    }
}

void HelpIndex() {
    ShowOrComplain(QStringLiteral("index"));
}

void HelpGeneral(int extendedPanel) {
    ShowOrComplain(PanelAnchor(extendedPanel));
}

void HelpUsing() {
    ShowOrComplain(QStringLiteral("top"));
}

void HelpKeys() {
    ShowOrComplain(PanelAnchor(KeysPanel));
}

} // namespace zor
