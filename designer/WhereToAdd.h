#pragma once

// The question an add asks when a slide in the middle of the show is selected: add the new
// slides after that slide, after the last slide, or not at all. The box is the confirmation box
// of the message service with its Yes and No buttons renamed.

#include "base/MessageService.h"

#include <QString>

enum class TWhereToAdd {
    AfterSelected, // Yes
    AfterLast,     // No
    Cancel,        // Cancel, or the box closed
};

inline const QString kWhereToAddCaption = QStringLiteral("Where to Add?");

// The request the question is asked with.
TMessageRequest WhereToAddRequest();

// Asks through the message service.
TWhereToAdd AskWhereToAdd();
