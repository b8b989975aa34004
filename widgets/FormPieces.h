#pragma once

#include <QString>

class QLabel;
class QPushButton;
class QWidget;

// Small pieces the dialogs build their controls with. GUI thread only.

// A push button on parent named name (the name the dialog's code and tests find it by), reading
// text, with hint as its tool tip (none when empty).
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text, const QString& hint = {});

// A label on parent named name, reading text; a buddy, when given, takes the focus on the
// label's mnemonic.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text = {}, QWidget* buddy = nullptr);

// Moves form so that it is centred, with its frame once it has one, on the available area (the
// screen less the desktop's panels) of its screen, or of the primary screen. Nothing happens
// without a screen.
void CentreOnScreen(QWidget& form);
