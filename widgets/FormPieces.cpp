/*
 * Creates buttons and labels that are named and owned by their parent widget, and centres a form
 * on the available area of its screen.
 */
#include "widgets/FormPieces.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text, const QString& hint) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(hint);
    return button;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, QWidget* buddy) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    if (buddy)
        label->setBuddy(buddy);
    return label;
}

void CentreOnScreen(QWidget& form) {
    // A form not yet placed on a screen falls back to the primary one.
    const QScreen* screen = form.screen() ? form.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // With its frame, once the desktop has given it one.
    QRect frame = form.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    // QWidget::move places the frame's top-left corner, which matches the frame rectangle centred
    // above.
    form.move(frame.topLeft());
}
