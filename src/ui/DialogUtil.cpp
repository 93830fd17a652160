#include "ui/DialogUtil.h"

#include <QString>
#include <QWidget>

namespace zor {

QWidget* FindControl(const QWidget* dialog, int id) {
    return dialog->findChild<QWidget*>(QStringLiteral("id%1").arg(id));
}

void ReduceSystemMenu(QWidget* dialog) {
    constexpr Qt::WindowFlags removed = Qt::WindowMinimizeButtonHint |
                                        Qt::WindowMaximizeButtonHint |
                                        Qt::WindowContextHelpButtonHint | Qt::WindowShadeButtonHint;
    constexpr Qt::WindowFlags kept = Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                     Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    const bool visible = dialog->isVisible();
    dialog->setWindowFlags((dialog->windowFlags() & ~removed) | kept);
    // Changing the flags hides a shown window.
    if (visible) {
        dialog->show();
    }
}

} // namespace zor
