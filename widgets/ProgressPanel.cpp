/*
 * Builds a hidden raised frame over a form, with a label, a 0..100 bar and an optional stop button
 * in a vertical layout, and watches the form's events. ShowCentred resets the label and bar, then
 * sizes and centres the panel through fitAndCentre; while the panel is visible, each resize of the
 * form runs fitAndCentre again.
 */
#include "widgets/ProgressPanel.h"

#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

TProgressPanel::TProgressPanel(QWidget* form, const QString& stopCaption) : QFrame(form) {
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setAutoFillBackground(true);
    layout_ = new QVBoxLayout(this);
    label_ = new QLabel(this);
    label_->setAlignment(Qt::AlignCenter);
    label_->setWordWrap(true);
    // Room for two lines from the start: a longer text does not push the bar out of the panel.
    label_->setMinimumHeight(2 * label_->fontMetrics().lineSpacing());
    bar_ = new QProgressBar(this);
    bar_->setRange(0, 100);
    layout_->addWidget(label_);
    layout_->addWidget(bar_);
    if (!stopCaption.isEmpty()) {
        stop_ = new QPushButton(stopCaption, this);
        // Keeps the button from becoming the default button when it takes focus.
        stop_->setAutoDefault(false);
        layout_->addWidget(stop_, 0, Qt::AlignHCenter);
    }
    hide();
    // Without a form there is no filter, and fitAndCentre does nothing.
    if (form)
        form->installEventFilter(this);
}

void TProgressPanel::AddAbove(QWidget* widget) {
    widget->setParent(this);
    // Inserting at the label's index puts each added widget directly above the label, so later
    // ones come below earlier ones.
    layout_->insertWidget(layout_->indexOf(label_), widget);
}

void TProgressPanel::ShowCentred() {
    label_->clear();
    bar_->setValue(bar_->minimum());
    fitAndCentre();
    show();
    raise();
}

void TProgressPanel::fitAndCentre() {
    const QWidget* form = parentWidget();
    if (!form)
        return;
    // Form 200 wide: min(320, 200-16) = 184; a form narrower than 17 gives 1.
    const int width = std::max(1, std::min(kWidth, form->width() - 2 * kFormMargin));
    // The word-wrapped label makes the height depend on the width, so the layout is asked for the
    // height at that width.
    const int height = layout_->hasHeightForWidth() ? layout_->totalHeightForWidth(width)
                                                    : layout_->totalSizeHint().height();
    setGeometry((form->width() - width) / 2, (form->height() - height) / 2, width, height);
}

bool TProgressPanel::eventFilter(QObject* watched, QEvent* event) {
    // The event is always passed on, never swallowed.
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        fitAndCentre();
    return QFrame::eventFilter(watched, event);
}
