// Stand-ins for the Colors and Fonts pages until they are built: empty pages that save nothing.
#include "setup/OptionPage.h"
#include "setup/SetupPage.h"

namespace zor {

namespace {

class PendingPage : public OptionPage {
public:
    explicit PendingPage(QWidget* notebook) : OptionPage(notebook, 0, 0) {}

protected:
    bool Save() override { return true; }
};

} // namespace

QWidget* CreateColorsPage(QWidget* notebook, const QString&) {
    return new PendingPage(notebook);
}

QWidget* CreateFontsPage(QWidget* notebook, const QString&) {
    return new PendingPage(notebook);
}

} // namespace zor
