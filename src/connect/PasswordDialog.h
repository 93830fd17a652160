// The question for a board's password at a connection, where the secret store holds none or
// none answers. What is typed is shown as dots and never kept by the dialog.
#pragma once

#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace zor {

struct Board;

using PasswordTyped = std::function<void(const std::optional<QString>& password)>;

// Asks over `owner` without blocking (window-modal) and answers through `done`: the typed
// password, or nullopt on Cancel. `refused`: the board refused the last one. `noStore`: no
// secret store answered, so the password is kept only until the reader ends (the dialog says
// so).
void AskBoardPassword(QWidget* owner, const Board& board, bool refused, bool noStore,
                      PasswordTyped done);

} // namespace zor
