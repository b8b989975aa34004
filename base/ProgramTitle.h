#pragma once

#include <QString>

// The program's name as the user sees it: in window titles and as the caption of its messages.
inline const QString kProgramTitle = QStringLiteral("Lumenvale");
