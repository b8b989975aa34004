/*
 * Builds the setup dialog by hand at fixed positions, fills its two boxes from the stored settings
 * on the first activation, and on OK copies the boxes into the player's Silent and HideMouseCursor
 * values and writes them. Reading and writing both go through those two player values, so the
 * dialog holds no copies of its own.
 */
#include "players/Ssetup.h"

#include "base/MessageService.h"
#include "player/SlidePrep.h"

#include <QCheckBox>
#include <QEvent>
#include <QPushButton>

namespace {

const QString kSection = QStringLiteral("Settings");

} // namespace

bool WriteScreenSaverSettings(TSettings& settings) {
    // Both writes run before the results are combined, so a failed first write does not keep the
    // second from being tried.
    const bool silent = settings.RegWriteBool(kSection, QStringLiteral("Silent"), Silent);
    const bool cursor = settings.RegWriteBool(kSection, QStringLiteral("HideMouseCursor"), HideMouseCursor);
    return silent && cursor;
}

TSetup::TSetup(TSettings settings, QWidget* parent) : QDialog(parent), settings_(std::move(settings)) {
    setWindowTitle(QStringLiteral("Screen Saver Setup"));
    // A dialog border without the title bar's buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // The controls below sit at absolute positions inside this fixed 248 x 161 area.
    setFixedSize(kClientWidth, kClientHeight);
    QFont arial(QStringLiteral("Arial"));
    arial.setPixelSize(12);
    setFont(arial);

    cbxSilent = new QCheckBox(QStringLiteral("Suppress Sound"), this);
    cbxSilent->setGeometry(40, 24, 180, 20);
    cbxHideMouseCursor = new QCheckBox(QStringLiteral("Hide Mouse Cursor"), this);
    cbxHideMouseCursor->setGeometry(40, 56, 180, 20);
    OKButton = new QPushButton(QStringLiteral("Ok"), this);
    OKButton->setGeometry(40, 112, 75, 25);
    OKButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setGeometry(133, 112, 75, 25);

    connect(OKButton, &QPushButton::clicked, this, &TSetup::OKButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &TSetup::CancelButtonClick);
}

bool TSetup::event(QEvent* e) {
    // Activation has no handler of its own, so it is caught here; the settings are thus read when
    // the dialog first becomes active, not when it is built.
    if (e->type() == QEvent::WindowActivate)
        FormActivate();
    return QDialog::event(e);
}

// The boxes show the stored settings once: a later activation (back from another window) keeps
// what the user has ticked meanwhile.
void TSetup::FormActivate() {
    if (!firstActivation_)
        return;
    firstActivation_ = false;
    // Reads into the player's Silent and HideMouseCursor, which the boxes then take.
    ReadScreenSaverSettings(settings_);
    cbxSilent->setChecked(Silent);
    cbxHideMouseCursor->setChecked(HideMouseCursor);
}

void TSetup::OKButtonClick() {
    Silent = cbxSilent->isChecked();
    HideMouseCursor = cbxHideMouseCursor->isChecked();
    // The dialog is accepted even when the write fails; the error box is the only sign that
    // nothing was stored.
    if (!WriteScreenSaverSettings(settings_))
        ErrorBox(QStringLiteral("Error"), QStringLiteral("The settings could not be saved to %1.")
                                              .arg(settings_.FileName(TRegRoot::CurrentUser)));
    accept();
}

void TSetup::CancelButtonClick() {
    reject();
}
