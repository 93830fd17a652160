// The "Find Message" dialog: the search text with the ten most recent ones in its list, the
// case, whole-word and all-conferences options and the field to search. Its options are kept
// in "Find Toggles", the recent texts in "Save Find 0" to "Save Find 9".
#pragma once

#include "find/FindCriteria.h"

#include <QDialog>
#include <array>

class QCheckBox;
class QComboBox;
class QRadioButton;

namespace zor {

class FindDialog : public QDialog {
    Q_OBJECT
public:
    // Fills `criteria` (text and flags) when the user chooses Find.
    FindDialog(QWidget* owner, FindCriteria& criteria);

    void done(int result) override;

private:
    void Find();
    void SetOptions(unsigned flags);
    unsigned Options() const;

    FindCriteria& m_criteria;
    QComboBox* m_text;
    std::array<QCheckBox*, 3> m_checks{};
    std::array<QRadioButton*, 5> m_fields{};
};

// Runs the dialog: 1 after Find, 0 after Cancel.
int RunFindDialog(QWidget* owner, FindCriteria& criteria);

} // namespace zor
