#include "core/ColourTable.h"
#include "core/RawSettings.h"
#include "core/Settings.h"
#include "core/UserMessages.h"
#include "platform/QtWindowMessage.h"
#include "reading/MainWindow.h"
#include "setup/ColorsPage.h"
#include "setup/OptionPage.h"
#include "setup/SetupPage.h"
#include "setup/ToolButtonFace.h"
#include "support/LayoutChecks.h"
#include "support/ReaderHome.h"
#include "ui/DialogUtil.h"
#include "ui/WindowPlacement.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QRadioButton>
#include <QtTest>
#include <map>
#include <memory>

using namespace zor;

namespace {

const std::string kDemoSource = ZOR_DEMO_PACKET;

// Every key=value line of the settings file.
std::map<QString, QString> StoredSettings() {
    QFile file(QString::fromStdString(SettingsPath()));
    std::map<QString, QString> values;
    if (!file.open(QIODevice::ReadOnly)) {
        return values;
    }
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (const qsizetype equals = line.indexOf('='); equals > 0) {
            values[QString::fromUtf8(line.left(equals))] = QString::fromUtf8(line.mid(equals + 1));
        }
    }
    return values;
}

// The keys whose values differ between two readings of the settings.
QStringList ChangedKeys(const std::map<QString, QString>& before,
                        const std::map<QString, QString>& after) {
    QStringList keys;
    for (const auto& [key, value] : after) {
        const auto was = before.find(key);
        if (was == before.end() || was->second != value) {
            keys << key;
        }
    }
    return keys;
}

// A page in a dialog of its own, as the notebook holds it.
struct PageHost {
    explicit PageHost(OptionPage* (*create)(QWidget*, const QString&)) {
        page = create(&dialog, QString());
        dialog.resize(page->size());
        dialog.show();
    }
    bool Save() { return dynamic_cast<MessageWindow&>(*page).HandleMessage(UM_PAGESAVE, 0, 0); }
    template <class T = QWidget> T* Control(int id) const {
        return qobject_cast<T*>(FindControl(page, id));
    }
    void Click(int id) const { QTest::mouseClick(Control(id), Qt::LeftButton); }
    QDialog dialog;
    QWidget* page = nullptr;
};

QWidget* PaletteCell(const PageHost& host, int index) {
    return host.page->findChild<QWidget*>(QStringLiteral("cell%1").arg(index));
}

// Types a size into the editable size box.
void TypeSize(const PageHost& host, const QString& points) {
    QLineEdit* edit = host.Control<QComboBox>(305)->lineEdit();
    edit->selectAll();
    QTest::keyClicks(edit, points);
}

QColor PixelOf(QWidget* widget, QPoint at) {
    return widget->grab().toImage().pixelColor(at);
}

} // namespace

class AppearancePagesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ReaderHome> m_home;

    std::unique_ptr<MainWindow> OpenDemo() {
        auto window = std::make_unique<MainWindow>(m_home->CopyIn(kDemoSource, "DEMO.QWK"));
        [&] { QTRY_VERIFY(window->CurrentPacket() != nullptr); }();
        return window;
    }

private slots:
    void initTestCase() { InstallQtMessageBackend(); }
    void init() { m_home = std::make_unique<test::ReaderHome>(); }
    void cleanup() { m_home.reset(); }

    // Saving the colours repaints the open display and recolours an open list at once.
    void ColourChangeReachesTheOpenWindows() {
        const auto window = OpenDemo();
        QVERIFY(window);
        PageHost host(CreateColorsPage);
        constexpr int Yellow = 6, Cyan = 5;
        host.Click(380); // Message Background
        QTest::mouseClick(PaletteCell(host, Yellow), Qt::LeftButton);
        host.Click(387); // Conference Dialog Background
        QTest::mouseClick(PaletteCell(host, Cyan), Qt::LeftButton);
        QVERIFY(host.Save());

        QWidget* display = FindControl(window.get(), 201);
        auto* viewport = qobject_cast<QAbstractScrollArea*>(display)->viewport();
        QTRY_COMPARE(PixelOf(viewport, {viewport->width() - 2, viewport->height() - 2}),
                     QColor(Qt::yellow));
        const auto list = window->QueryConferenceList();
        QVERIFY(WidgetOf(list) != nullptr);
        QCOMPARE(QueryBackgroundColour(WidgetOf(list)), std::optional<std::uint32_t>(0x00FFFF));
        QCOMPARE(QueryColour(ColourIndex::ConferenceList), 0x00FFFFu);
    }

    // Black chosen for the message background and a list is kept: the display paints black
    // with the white text chosen for it, the list is black, and so they come back.
    void BlackChosenOnThePageIsKept() {
        const auto window = OpenDemo();
        QVERIFY(window);
        constexpr int White = 0, Black = 7;
        {
            PageHost host(CreateColorsPage);
            host.Click(380); // Message Background
            QTest::mouseClick(PaletteCell(host, Black), Qt::LeftButton);
            host.Click(381); // Message Text Normal
            QTest::mouseClick(PaletteCell(host, White), Qt::LeftButton);
            host.Click(384); // Message Dialog Background
            QTest::mouseClick(PaletteCell(host, Black), Qt::LeftButton);
            QVERIFY(host.Save());
        }
        QCOMPARE(QueryColour(ColourIndex::MessageBackground), 0u);
        QCOMPARE(QueryColour(ColourIndex::MessageNormal), 0xFFFFFFu);
        QCOMPARE(QueryColour(ColourIndex::MessageList), 0u);
        QWidget* display = FindControl(window.get(), 201);
        auto* viewport = qobject_cast<QAbstractScrollArea*>(display)->viewport();
        QTRY_COMPARE(PixelOf(viewport, {viewport->width() - 2, viewport->height() - 2}),
                     QColor(Qt::black));
        const auto list = window->QueryMessageList();
        QCOMPARE(QueryBackgroundColour(WidgetOf(list)), std::optional<std::uint32_t>(0));
        // Opened again, the page shows black for the background.
        PageHost again(CreateColorsPage);
        again.Click(380);
        QVERIFY(qobject_cast<QAbstractButton*>(PaletteCell(again, Black))->isChecked());
    }

    // A component's colour selects its palette cell; one dropped on the preview is kept and
    // selects no other cell; the page answers WM_USER with its current component.
    void ChoosingAComponentShowsItsColour() {
        WriteIntOption("MsgTxtQuote", 0x123456);
        PageHost host(CreateColorsPage);
        auto& page = dynamic_cast<MessageWindow&>(*host.page);
        QCOMPARE(page.HandleMessage(WM_USER, 0, 0), MsgParam(-1));
        host.Click(381); // Message Text Normal: black, the eighth cell
        QVERIFY(qobject_cast<QAbstractButton*>(PaletteCell(host, 7))->isChecked());
        host.Click(382);
        QCOMPARE(page.HandleMessage(WM_USER, 0, 0), MsgParam(2));
        QVERIFY2(qobject_cast<QAbstractButton*>(PaletteCell(host, 7))->isChecked(),
                 "a colour outside the palette leaves the selection");
        QTRY_COMPARE(PixelOf(host.Control(389), host.Control(389)->rect().center()),
                     QColor(0x12, 0x34, 0x56));
        // A colour dropped on the preview becomes the chosen component's.
        host.Click(383);
        QMimeData data;
        data.setColorData(QColor(0x65, 0x43, 0x21));
        QWidget* preview = host.Control(389);
        const QPoint centre = preview->rect().center();
        QDragEnterEvent enter(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(preview, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(preview, &drop);
        host.Click(381);
        host.Click(383);
        QVERIFY(qobject_cast<QAbstractButton*>(PaletteCell(host, 7))->isChecked());
        QTRY_COMPARE(PixelOf(preview, centre), QColor(0x65, 0x43, 0x21));
        QVERIFY(host.Save());
        QCOMPARE(QueryColour(ColourIndex::MessageTagline), 0x654321u);
        QCOMPARE(QueryColour(ColourIndex::MessageQuote), 0x123456u);
    }

    // Each page writes its own keys and no others; the Fonts page only those it changed.
    void SaveWritesExactlyThePagesKeys_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QStringList>("keys");
        // "MsgTxtNormal" too: black is a colour like any other.
        QTest::newRow("colours") << "colours"
                                 << QStringList{"BkMkDlg BkGnd", "ConfDlg BkGnd", "FindDlg BkGnd",
                                                "MsgDlg BkGnd",  "MsgTxtBkGnd",   "MsgTxtNormal",
                                                "MsgTxtQuote",   "MsgTxtTagline"};
        QTest::newRow("fonts untouched") << "fonts untouched" << QStringList{};
        QTest::newRow("fonts, the editor's size")
            << "fonts editor" << QStringList{"MsgEditReply BaseFont"};
    }

    void SaveWritesExactlyThePagesKeys() {
        QFETCH(QString, page);
        WriteIntOption("Toggles", 1); // a settings file exists before the page saves
        const auto before = StoredSettings();
        PageHost host(page == QStringLiteral("colours") ? CreateColorsPage : CreateFontsPage);
        if (page == QStringLiteral("fonts untouched")) {
            host.Click(470);
            host.Click(476);
        } else if (page == QStringLiteral("fonts editor")) {
            host.Click(470); // chosen without a change: not written
            host.Click(472);
            TypeSize(host, QStringLiteral("13"));
        }
        QVERIFY(host.Save());
        QStringList changed = ChangedKeys(before, StoredSettings());
        changed.sort();
        QTEST(changed, "keys");
    }

    // Saving the fonts reaches the open display and the header box, and only the rows that
    // were changed.
    void FontChangeReachesTheOpenWindows() {
        const auto window = OpenDemo();
        QVERIFY(window);
        QWidget* display = FindControl(window.get(), 201);
        QWidget* dateLabel = FindControl(window.get(), 601);
        QVERIFY(display && dateLabel);
        const QString textFace = display->font().family();
        PageHost host(CreateFontsPage);
        host.Click(471); // Message Text
        TypeSize(host, QStringLiteral("15"));
        host.Click(470); // Main Window
        auto* style = host.Control<QComboBox>(302);
        style->setCurrentIndex(style->findText(QStringLiteral("Bold")));
        QVERIFY(host.Save());
        QCOMPARE(display->font().pointSize(), 15);
        QCOMPARE(display->font().family(), textFace); // the fixed face, whatever its name
        QVERIFY(dateLabel->font().bold());
        QVERIFY(!display->font().bold());
        QWidget* messageDialog = WidgetOf(window->QueryMessageDialog());
        QVERIFY(messageDialog && !messageDialog->testAttribute(Qt::WA_SetFont));
    }

    // A stored font loads into the chooser (an unknown face leaves the face box alone); System
    // Default gives back face, style and size but keeps the emphasis, and counts as a change.
    void SystemDefaultKeepsTheEmphasis() {
        WriteFontText(Key::WindowBaseFont, "MsgEditReply", "20.No Such Face Bold.Underscore");
        PageHost host(CreateFontsPage);
        auto* face = host.Control<QComboBox>(301);
        auto* size = host.Control<QComboBox>(305);
        auto* style = host.Control<QComboBox>(302);
        const QString defaultFace = face->currentText();
        const QString defaultSize = size->currentText();
        host.Click(472);
        QCOMPARE(size->currentText(), QStringLiteral("20"));
        QCOMPARE(style->currentText(), QStringLiteral("Bold"));
        QCOMPARE(face->currentText(), defaultFace);
        QVERIFY(host.Control<QCheckBox>(308)->isChecked());
        host.Click(1);
        QCOMPARE(size->currentText(), defaultSize);
        QCOMPARE(style->currentText(), QStringLiteral("Normal"));
        QVERIFY(host.Control<QCheckBox>(308)->isChecked());
        host.Click(475); // no stored font: the default, in the normal style
        QCOMPARE(size->currentText(), defaultSize);
        QCOMPARE(style->currentText(), QStringLiteral("Normal"));
        QVERIFY(!host.Control<QCheckBox>(308)->isChecked());
        QVERIFY(host.Save());
        FontParts expected{defaultSize.toStdString(), FaceOfFamily(defaultFace), "Normal",
                           FontEmphasis::Underline};
        QCOMPARE(QueryFontText(Key::WindowBaseFont, "MsgEditReply"), ComposeFontString(expected));
        QVERIFY(QueryFontText(Key::WindowBaseFont, "MsgDlg").empty());
    }

    void PagesFitTheirFontAndArePictured_data() { test::AddFontSizeRows(); }

    void PagesFitTheirFontAndArePictured() {
        QFETCH(int, points);
        const test::FontPoints font(points);
        using Factory = OptionPage* (*)(QWidget*, const QString&);
        for (const auto& [create, name] :
             {std::pair<Factory, const char*>{CreateColorsPage, "ColorsPage"},
              std::pair<Factory, const char*>{CreateFontsPage, "FontsPage"}}) {
            PageHost host(create);
            QVERIFY(QTest::qWaitForWindowExposed(&host.dialog));
            test::CheckFitsScreen(&host.dialog);
            test::CheckControlsFit(host.page);
            test::SavePicture(host.dialog, QString::fromLatin1(name), points);
        }
    }

    void ToolPictureLiesCentredAndMovesWhenPressed_data() {
        QTest::addColumn<QSize>("button");
        QTest::addColumn<bool>("pressed");
        QTest::addColumn<QPoint>("topLeft");
        // From the bottom: (6, 4) raised and (7, 3) pressed, on any size of button.
        QTest::newRow("raised") << QSize(30, 24) << false << QPoint(6, 2);
        QTest::newRow("pressed") << QSize(30, 24) << true << QPoint(7, 3);
        QTest::newRow("larger, raised") << QSize(46, 35) << false << QPoint(6, 2);
    }

    // Drawn through the mouse: the picture and the bevel follow the button's state.
    void ToolPictureLiesCentredAndMovesWhenPressed() {
        QFETCH(QSize, button);
        QFETCH(bool, pressed);
        QFETCH(QPoint, topLeft);
        QWidget parent;
        ToolButton tool(&parent);
        tool.setGeometry({QPoint(0, 0), button});
        const QSize size = ToolPictureSize(button);
        QPixmap picture(size);
        picture.fill(Qt::red);
        tool.setIcon(QIcon(picture));
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        if (pressed) {
            QTest::mousePress(&tool, Qt::LeftButton);
        }
        const QImage image = tool.grab().toImage();
        QRect red;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixelColor(x, y) == QColor(Qt::red)) {
                    red |= QRect(x, y, 1, 1);
                }
            }
        }
        QCOMPARE(red, QRect(topLeft, size));
        QCOMPARE(ToolPictureRect(button, size, pressed).topLeft(), topLeft);
        // The outline leaves its corners pale; the inner top-left edge shows the state.
        QCOMPARE(image.pixelColor(0, 0), QColor(0xCC, 0xCC, 0xCC));
        QCOMPARE(image.pixelColor(1, 0), QColor(Qt::black));
        QCOMPARE(image.pixelColor(1, 1), pressed ? QColor(0x80, 0x80, 0x80) : QColor(Qt::white));
        QCOMPARE(image.pixelColor(button.width() - 2, button.height() - 2),
                 pressed ? QColor(0xCC, 0xCC, 0xCC) : QColor(0x80, 0x80, 0x80));
        if (pressed) {
            QTest::mouseRelease(&tool, Qt::LeftButton);
        }
    }
};

QTEST_MAIN(AppearancePagesTest)
#include "AppearancePagesTest.moc"
