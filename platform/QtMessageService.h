#pragma once

#include "base/MessageService.h"

// The programs' service: a modal QMessageBox with the caption, text, icon and buttons.
class TQtMessageService : public TMessageService {
public:
    TModalResult Show(const TMessageRequest& request) override;
};
