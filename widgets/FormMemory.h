#pragma once

#include "platform/Settings.h"

#include <QObject>
#include <QPointer>
#include <QRect>

class QWidget;

// Remembers a form's place, size and window state between runs. It lives as the form's child:
// the form calls Loaded once it is built (its object name set), and the memory saves the form's
// state when it is destroyed with the form.
//
// The values live in the user's settings under "<program>\<form's name>": "Bounds" holds 16 bytes
// (left, top, width and height, each a signed 32-bit little-endian integer) and "WindowState" the
// state as 0 normal, 1 minimised, 2 maximised.
class TFormMemory : public QObject {
    Q_OBJECT
public:
    explicit TFormMemory(QWidget* form, TSettings settings = TSettings());
    ~TFormMemory() override;

    // Restores the stored bounds and state; a value that is missing or damaged leaves the form as
    // it was built. A stored minimised state restores as normal, and bounds that lie on no screen
    // are moved onto the primary one.
    void Loaded();
    // Stores the state, and the bounds when the form is in the normal state.
    void Destroy();

    // The settings section of the form: program name, a backslash and the form's name.
    QString KeyName() const;

    static QByteArray EncodeBounds(const QRect& bounds);
    // Nothing unless the value is 16 bytes with a positive width and height.
    static std::optional<QRect> DecodeBounds(const QByteArray& value);

private:
    QPointer<QWidget> form_;
    TSettings settings_;
};
