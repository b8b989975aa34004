/*
 * Shows a transition in a dialog. It paints two small pictures and stretches the first to twice
 * its size, with the name drawn in white. It then builds the target picture and hands it to
 * RunTransition on the dialog's image control. For a Pan the target is twice the window each way;
 * for a Float it is the first picture again, with the name's outline given to the transition as
 * its region. On both the normal and the throwing path, finish waits through Pause once the run
 * has happened, clears Transition.Region and closes the window. The free functions build a form on
 * the stack and demonstrate on it.
 */
#include "designer/SlideTransition.h"

#include "compose/ImageControl.h"
#include "compose/TransitionRun.h"
#include "model/Slide.h"
#include "model/StyleSheet.h"
#include "model/TransitionUnit.h"
#include "widgets/FormMemory.h"
#include "widgets/FormPieces.h"

#include <QBitmap>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRegion>
#include <QScreen>
#include <QTimer>

#include <cmath>
#include <exception>

namespace {

// The window as it is built; each demonstration sizes it to its pictures.
constexpr QSize kDesignClientSize(347, 323);
constexpr QRect kDesignImageRect(32, 16, 305, 289);
constexpr QSize kPictureSize(174, 162);

const QColor kFirstNameColour(255, 255, 255);
const QColor kSecondNameColour(0, 255, 0); // lime

// "Times New Roman", 18 points, bold, in pixels at the screen's resolution, so that the
// measurements, the outline and the drawn text all use the same size.
QFont nameFont() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen the size is worked out at 96 dots per inch.
    const int dpi = screen ? static_cast<int>(std::lround(screen->logicalDotsPerInchY())) : 96;
    QFont font(QStringLiteral("Times New Roman"));
    // Adding 36 (half of 72) rounds the point-to-pixel sum to the nearest pixel; at 96 dpi, (1728
    // + 36) / 72 gives 24.
    font.setPixelSize((18 * dpi + 36) / 72);
    font.setBold(true);
    return font;
}

QImage stretched(const QImage& picture, QSize size) {
    return picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_RGB32);
}

// Draws name with its text cell's top-left at `at`, on a transparent background.
void drawName(QImage& bitmap, const QString& name, QPoint at, const QColor& colour) {
    const QFont font = nameFont();
    QPainter painter(&bitmap);
    painter.setFont(font);
    painter.setPen(colour);
    // drawText takes the baseline, so adding the ascent puts the top of the text cell at `at`.
    painter.drawText(at.x(), at.y() + QFontMetrics(font).ascent(), name);
}

// The area the letters of name cover when drawn at `at`, in a picture of `size`.
QRegion nameOutline(QSize size, const QString& name, QPoint at) {
    const QFont font = nameFont();
    QPainterPath path;
    // The same baseline offset as drawName, so the outline lies exactly on the drawn letters.
    path.addText(at.x(), at.y() + QFontMetrics(font).ascent(), font, name);
    QBitmap mask(size);
    mask.fill(Qt::color0);
    QPainter painter(&mask);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::color1);
    painter.drawPath(path);
    // The painter must end before the bitmap becomes a region; the region is made of the color1
    // pixels only.
    painter.end();
    return QRegion(mask);
}

// Paints what is pending without taking user input, which waits for the demonstration's end.
void processPending() {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void pauseKeepingPaint(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    // The timer quits the nested loop, which keeps painting but holds back user input until the
    // wait is over.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

// Pause starts as the painting wait and can be replaced before Demonstrate runs.
TSlideTransitionForm::TSlideTransitionForm(QWidget* parent) : QDialog(parent), Pause(pauseKeepingPaint) {
    setObjectName(QStringLiteral("SlideTransitionForm"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(kDesignClientSize);
    FxImage1_ = new TImage(this);
    FxImage1_->setGeometry(kDesignImageRect);
    // Centres the window at its built size; Demonstrate resizes it later without centring it
    // again.
    CentreOnScreen(*this);
    FormCreate();
    auto* memory = new TFormMemory(this);
    memory->Loaded();
}

TSlideTransitionForm::~TSlideTransitionForm() = default;

void TSlideTransitionForm::FormCreate() {
    setWindowTitle(QStringLiteral("Lumenvale - Transition"));
}

void TSlideTransitionForm::Demonstrate(TTransition& Transition, const QString& Name,
                                       const std::vector<std::uint8_t>& RandomSet) {
    const QImage first = DemonstrationPicture(1);
    const QImage second = DemonstrationPicture(2);
    // 174×162 pictures make a 348×324 window.
    const QSize client = first.size() * 2;
    setFixedSize(client);
    FxImage1_->setGeometry(QRect(QPoint(0, 0), client));
    show();

    bool transitionRan = false;
    auto finish = [&] {
        processPending();
        // The pause comes only after a completed run, so a failure before or during the run closes
        // at once.
        if (transitionRan)
            Pause(kPauseMilliseconds);
        // Clears the outline so the caller's descriptor does not keep it after the demonstration.
        Transition.Region = QRegion();
        close();
    };
    try {
        // The first look: the first picture with the name in white, centred a little high.
        QImage work = stretched(first, client);
        const QFontMetrics metrics(nameFont());
        // Example: with a 100-pixel advance and a 28-pixel line in 348×324, at = (124, 144), which
        // is four pixels above true centre.
        const QPoint at((work.width() - metrics.horizontalAdvance(Name)) / 2,
                        (work.height() - metrics.height()) / 2 - 4);
        drawName(work, Name, at, kFirstNameColour);
        FxImage1_->SetPicture(work);
        FxImage1_->repaint();
        processPending();

        // The new look: the second picture, twice the window for a Pan to travel across; for a
        // Float the first picture again, with the name's outline floating in.
        const TTransitionType type = Transition.TransitionType();
        QSize workSize = client;
        if (type == ttPan)
            workSize = QSize(static_cast<int>(std::nearbyint(client.width() * 2.0)),
                             static_cast<int>(std::nearbyint(client.height() * 2.0)));
        QRegion outline;
        if (type == ttFloat) {
            work = stretched(first, workSize);
            // Float keeps workSize equal to the window, so the outline at `at` matches the white
            // name drawn there.
            outline = nameOutline(workSize, Name, at);
        } else {
            work = stretched(second, workSize);
        }
        drawName(work, Name, at, kSecondNameColour);

        Transition.Region = outline;
        // Region must be set before this call, because the run reads the outline from the
        // descriptor.
        RunTransition(Transition, work, *FxImage1_, nullptr, {}, RandomSet);
        transitionRan = true;
    } catch (...) {
        finish();
        // Rethrows after finish, so the caller gets the error once the window has closed.
        throw;
    }
    finish();
}

void TSlideTransitionForm::DemonstrateSlide(const TSlide& S, const TStyleSheet& StyleSheet,
                                            const QString& Name) {
    // A fresh slide takes S's transition with the style sheet applied, leaving S unchanged.
    TSlide working;
    working.ApplyStyleSheet(S, StyleSheet, false);
    // Starts from no region, so Demonstrate alone decides the outline.
    working.Transition.Region = QRegion();
    Demonstrate(working.Transition, Name, StyleSheet.RandomSet);
}

QImage TSlideTransitionForm::DemonstrationPicture(int which) {
    QImage picture(kPictureSize, QImage::Format_RGB32);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const int w = kPictureSize.width(), h = kPictureSize.height();
    // Any value other than 1 draws the second picture.
    if (which == 1) {
        // Noon over green hills.
        QLinearGradient sky(0, 0, 0, h);
        sky.setColorAt(0, QColor(40, 110, 220));
        sky.setColorAt(1, QColor(180, 220, 255));
        p.fillRect(picture.rect(), sky);
        p.setBrush(QColor(255, 230, 60));
        p.drawEllipse(QPointF(130, 34), 18, 18);
        p.setBrush(QColor(70, 160, 60));
        p.drawEllipse(QRectF(-60, 100, 200, 120));
        p.setBrush(QColor(40, 120, 40));
        p.drawEllipse(QRectF(60, 112, 190, 110));
    } else {
        // Night over the sea.
        QLinearGradient sky(0, 0, 0, h);
        sky.setColorAt(0, QColor(10, 10, 40));
        sky.setColorAt(1, QColor(60, 40, 110));
        p.fillRect(picture.rect(), sky);
        p.setBrush(QColor(240, 240, 220));
        p.drawEllipse(QPointF(44, 40), 14, 14);
        p.setBrush(QColor(20, 40, 90));
        p.drawRect(QRect(0, 110, w, h - 110));
        p.setBrush(QColor(200, 200, 170));
        for (int i = 0; i < 4; ++i)
            p.drawRect(QRectF(36 - 3 * i, 118 + 10 * i, 16 + 6 * i, 2));
    }
    return picture;
}

void DemonstrateTransition(TTransition& Transition, const QString& Name,
                           const std::vector<std::uint8_t>& RandomSet) {
    // The form lives on the stack and is destroyed when the demonstration returns, including when
    // it throws.
    TSlideTransitionForm form;
    form.Demonstrate(Transition, Name, RandomSet);
}

void DemonstrateSlideTransition(const TSlide& S, const TStyleSheet& StyleSheet, const QString& Name) {
    TSlideTransitionForm form;
    form.DemonstrateSlide(S, StyleSheet, Name);
}
