#pragma once

// The screen saver's settings dialog ("Screen Saver Setup"): whether the saver plays without
// sound and whether it hides the mouse cursor. The player reads the two settings whenever it
// plays as a screen saver (player/SlidePrep.h, ReadScreenSaverSettings).
//
// The boxes take the stored settings when the dialog is first activated; OK stores both boxes
// (also when nothing changed) and closes, Cancel closes and stores nothing. GUI thread only.

#include "platform/Settings.h"

#include <QDialog>

class QCheckBox;
class QPushButton;

// Writes the player settings Silent and HideMouseCursor (player/SlidePrep.h) to the section
// "Settings" of the user's settings. False when the settings file cannot be written.
bool WriteScreenSaverSettings(TSettings& settings);

class TSetup : public QDialog {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 248;
    static constexpr int kClientHeight = 161;

    // settings: where the two values are read and written (the shared settings by default).
    explicit TSetup(TSettings settings = TSettings(), QWidget* parent = nullptr);

    QCheckBox* cbxSilent;
    QCheckBox* cbxHideMouseCursor;
    QPushButton* OKButton;
    QPushButton* CancelButton;

protected:
    bool event(QEvent* e) override;

private:
    void FormActivate();
    void OKButtonClick();
    void CancelButtonClick();

    TSettings settings_;
    bool firstActivation_ = true;
};
