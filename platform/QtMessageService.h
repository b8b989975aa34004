#pragma once

#include "base/MessageService.h"

#include <optional>

class QMessageBox;

// The programs' service: a modal QMessageBox with the caption, text, icon and buttons.
class TQtMessageService : public TMessageService {
public:
    TModalResult Show(const TMessageRequest& request) override;
};

// The width a window needs for a title bar that shows caption whole beside a window manager's
// buttons (a window menu and three buttons, in a bold title font).
int CaptionRoomWidth(const QString& caption);
// Keeps box at least CaptionRoomWidth of its caption wide: a box with a short text is otherwise
// narrower than its title ("Done!" under "Repeat?").
void MakeRoomForCaption(QMessageBox& box);

// A program's message boxes for its lifetime: on screen, or, with LUMENVALE_MESSAGES=stderr in
// the environment, lines on stderr with questions answered as if closed (unattended runs).
class TProgramMessages {
public:
    TProgramMessages();
    TProgramMessages(const TProgramMessages&) = delete;
    TProgramMessages& operator=(const TProgramMessages&) = delete;

private:
    TQtMessageService service_;
    std::optional<TMessageServiceScope> scope_;
};
