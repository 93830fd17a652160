// Resize rules of resizable dialogs: each control (object name "id<N>") moves or grows by a
// share of the change of the dialog's size, and the dialog may limit how far the user drags
// its size. Controls are placed by hand in dialogs that use it (no QLayout on the dialog).
// The directions are those of a lower-left origin: "move up" keeps a control at its distance
// from the top edge, and a rule without flags keeps its control at its distance from the bottom
// and left edges (in Qt's top-left coordinates its y follows the change of the dialog's height).
// A control without a rule is left alone, so in Qt it keeps its distance from the top edge:
// every control that is to keep its place at the lower left needs a rule without flags.
#pragma once

#include <QObject>
#include <QRect>
#include <QSize>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class QWidget;

namespace zor {

// Rule flags.
namespace LayoutRule {
constexpr std::uint8_t MoveRight = 0x10;  // x += dx / xDivisor
constexpr std::uint8_t MoveUp = 0x20;     // keeps the distance from the top edge
constexpr std::uint8_t GrowWidth = 0x40;  // width += dx / xDivisor
constexpr std::uint8_t GrowHeight = 0x80; // height += dy / yDivisor, the top edge follows
} // namespace LayoutRule

// Tracking-limit flags. Without any the dialog is at least its size at creation, with no maximum.
namespace TrackLimit {
constexpr std::uint8_t FixedMaxWidth = 0x01;  // no wider than at creation
constexpr std::uint8_t FixedMaxHeight = 0x02; // no higher than at creation
constexpr std::uint8_t ShrinkWidth = 0x04;    // may shrink to 55/64 of the width at creation
constexpr std::uint8_t ShrinkHeight = 0x08;   // may shrink to half the height at creation
} // namespace TrackLimit

// One control's rule. Divisors below 2 count as 1. A width or height of 0 stands for the
// control's size at creation; the layout keeps both up to date.
struct LayoutItem {
    std::uint16_t id = 0;
    std::uint8_t flags = 0;
    std::uint16_t xDivisor = 1;
    std::uint16_t yDivisor = 1;
    int width = 0;
    int height = 0;
};

// The layout of one dialog. It watches the dialog and applies every completed size change
// to the controls; destroying it (with the dialog) releases it.
struct DialogLayout {
    QRect created; // the dialog's geometry at creation
    QSize applied; // the dialog size the controls were last laid out for
    std::uint8_t trackFlags = 0;
    std::vector<LayoutItem> rules;
    std::unique_ptr<QObject> watcher;
};

// Records the dialog's geometry and the rules, fills widths and heights of 0 from the
// controls, installs the layout on the dialog and applies the tracking limits.
std::unique_ptr<DialogLayout> CreateDialogLayout(QWidget* dialog, std::span<const LayoutItem> rules,
                                                 std::uint8_t trackFlags);
// Moves and sizes the controls for a change of the dialog from oldGeometry to newGeometry.
void ApplyDialogLayout(QWidget* dialog, DialogLayout& layout, const QRect& newGeometry,
                       const QRect& oldGeometry);
// After a change of the dialog's font: places the controls again from their units in the new
// font, takes the new designed size as the size at creation and applies the rules again for
// the dialog's size. A dialog at its designed size follows the new one (its window with it).
void FollowDialogFont(QWidget* dialog, DialogLayout& layout);
// Sets the dialog's minimum and maximum size from the tracking flags.
void LimitDialogTracking(QWidget* dialog, const DialogLayout& layout);
// Takes the stored size of one control's rule from the control again, after the dialog
// resized that control by itself.
void RefreshLayoutItemSize(QWidget* dialog, DialogLayout& layout, int id);

} // namespace zor
