/*
 * Saves a form's geometry and window state to the settings and restores them on the next run.
 * KeyName gives one section per program and form name. Loaded reads "Bounds" through DecodeBounds
 * and "WindowState" and applies them, pulling lost bounds back on screen with onScreen. Destroy,
 * called from the destructor at the latest, writes the state and, only for a normal window, the
 * bounds through EncodeBounds. Destroy clears form_, so the values are written at most once.
 */
#include "widgets/FormMemory.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QtEndian>

namespace {

const QString kBounds = QStringLiteral("Bounds");
const QString kWindowState = QStringLiteral("WindowState");

enum StoredState { wsNormal = 0, wsMinimized = 1, wsMaximized = 2 };

// Minimised wins when both flags are set, and full screen is stored as maximised: maximised plus
// minimised gives 1.
int storedStateOf(Qt::WindowStates states) {
    if (states & Qt::WindowMinimized)
        return wsMinimized;
    if (states & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return wsMaximized;
    return wsNormal;
}

// Keeps a rectangle on a screen: one that meets no screen moves onto the primary screen, made
// no larger than its available area.
QRect onScreen(const QRect& bounds) {
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen->availableGeometry().intersects(bounds))
            return bounds;
    }
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary)
        return bounds;
    const QRect area = primary->availableGeometry();
    // Example: bounds of 2500 by 1600 on an area of 1920 by 1040 shrink to 1920 by 1040 before
    // being centred.
    QRect moved(area.topLeft(), bounds.size().boundedTo(area.size()));
    moved.moveCenter(area.center());
    return moved;
}

} // namespace

TFormMemory::TFormMemory(QWidget* form, TSettings settings)
    : QObject(form), form_(form), settings_(std::move(settings)) {}

TFormMemory::~TFormMemory() {
    Destroy();
}

QString TFormMemory::KeyName() const {
    // The program's name without its extension, if it has one.
    const QFileInfo program(QCoreApplication::applicationFilePath());
    // "Tool.exe" gives "Tool"; a file name with no suffix is used whole.
    const QString name = program.suffix().isEmpty() ? program.fileName() : program.completeBaseName();
    return name + QLatin1Char('\\') + (form_ ? form_->objectName() : QString());
}

QByteArray TFormMemory::EncodeBounds(const QRect& bounds) {
    // Left, top, width and height sit at offsets 0, 4, 8 and 12, so a left of 10 is stored as the
    // bytes 0A 00 00 00.
    QByteArray value(16, '\0');
    const qint32 fields[] = {bounds.x(), bounds.y(), bounds.width(), bounds.height()};
    for (int i = 0; i < 4; ++i)
        qToLittleEndian<qint32>(fields[i], value.data() + 4 * i);
    return value;
}

std::optional<QRect> TFormMemory::DecodeBounds(const QByteArray& value) {
    if (value.size() != 16)
        return std::nullopt;
    qint32 fields[4];
    for (int i = 0; i < 4; ++i)
        fields[i] = qFromLittleEndian<qint32>(value.constData() + 4 * i);
    if (fields[2] <= 0 || fields[3] <= 0)
        return std::nullopt;
    return QRect(fields[0], fields[1], fields[2], fields[3]);
}

void TFormMemory::Loaded() {
    if (!form_)
        return;
    const QString key = KeyName();
    if (const auto value = settings_.RegReadBinary(key, kBounds)) {
        if (const auto bounds = DecodeBounds(*value))
            form_->setGeometry(onScreen(*bounds));
    }
    // Nothing stored gives -1, which matches neither branch and leaves the state as the form was
    // built.
    const int state = settings_.RegReadInteger(key, kWindowState, -1);
    if (state == wsNormal || state == wsMinimized)
        form_->setWindowState(form_->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
    else if (state == wsMaximized)
        form_->setWindowState((form_->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
}

void TFormMemory::Destroy() {
    if (!form_)
        return;
    const QString key = KeyName();
    const int state = storedStateOf(form_->windowState());
    // A maximised or minimised form's geometry is not its normal one, so the bounds last stored in
    // the normal state are kept.
    if (state == wsNormal)
        settings_.RegWriteBinary(key, kBounds, EncodeBounds(form_->geometry()));
    settings_.RegWriteInteger(key, kWindowState, state);
    form_ = nullptr; // stored once
}
