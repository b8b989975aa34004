#pragma once

#include "base/MessageService.h"

#include <optional>

// The programs' service: a modal QMessageBox with the caption, text, icon and buttons.
class TQtMessageService : public TMessageService {
public:
    TModalResult Show(const TMessageRequest& request) override;
};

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
