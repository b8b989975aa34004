#include "designer/MixedStateControls.h"

#include "base/ColorToRGB.h"

#include <QButtonGroup>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QVBoxLayout>

TMixedSpinEdit::TMixedSpinEdit(QWidget* parent) : QSpinBox(parent) {
    // Connected first, so that the box is no longer empty when the other receivers hear of the
    // new value.
    connect(this, &QSpinBox::valueChanged, this, [this] { empty_ = false; });
    // Typing into an empty box: the first number counts as a change even when it equals the hidden
    // value, which valueChanged would not report.
    connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!empty_ || text.trimmed().isEmpty())
            return;
        bool ok = false;
        const int typed = text.trimmed().toInt(&ok);
        const bool same = ok && typed == value();
        leaveEmpty();
        if (same)
            emit valueChanged(value());
    });
}

void TMixedSpinEdit::SetEmpty() {
    empty_ = true;
    lineEdit()->clear();
}

void TMixedSpinEdit::SetValue(int value) {
    const bool wasEmpty = empty_;
    empty_ = false;
    setValue(value);
    // setValue does not redraw the text when the value stays the same.
    if (wasEmpty)
        lineEdit()->setText(textFromValue(this->value()));
}

QString TMixedSpinEdit::textFromValue(int value) const {
    return empty_ ? QString() : QSpinBox::textFromValue(value);
}

void TMixedSpinEdit::stepBy(int steps) {
    const int before = value();
    const bool wasEmpty = empty_;
    leaveEmpty();
    QSpinBox::stepBy(steps);
    // A step that the range stops still shows (and sets) the number.
    if (wasEmpty && value() == before)
        emit valueChanged(value());
}

void TMixedSpinEdit::leaveEmpty() {
    if (!empty_)
        return;
    empty_ = false;
    if (lineEdit()->text().isEmpty())
        lineEdit()->setText(textFromValue(value()));
}

TMixedCheckBox::TMixedCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {}

void TMixedCheckBox::SetGrayed() {
    setTristate(true);
    setCheckState(Qt::PartiallyChecked);
}

void TMixedCheckBox::SetState(bool checked) {
    setTristate(false);
    setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void TMixedCheckBox::nextCheckState() {
    // Grayed goes to checked, and the user cannot come back to grayed.
    if (isTristate()) {
        setTristate(false);
        setCheckState(Qt::Checked);
        return;
    }
    QCheckBox::nextCheckState();
}

TMixedRadioGroup::TMixedRadioGroup(const QString& title, const QStringList& items, QWidget* parent)
    : QGroupBox(title, parent), buttons_(new QButtonGroup(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(2);
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        buttons_->addButton(button, i);
        layout->addWidget(button);
    }
    connect(buttons_, &QButtonGroup::idClicked, this, [this](int id) {
        if (id == itemIndex_)
            return;
        itemIndex_ = id;
        emit Click();
    });
}

int TMixedRadioGroup::Count() const {
    return static_cast<int>(buttons_->buttons().size());
}

void TMixedRadioGroup::SetItemIndex(int index) {
    if (index < 0 || index >= Count()) {
        // An exclusive group keeps one button checked; lift that while clearing.
        buttons_->setExclusive(false);
        for (QAbstractButton* button : buttons_->buttons())
            button->setChecked(false);
        buttons_->setExclusive(true);
        itemIndex_ = -1;
        return;
    }
    buttons_->button(index)->setChecked(true);
    itemIndex_ = index;
}

TColorPanel::TColorPanel(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Sunken);
    setAutoFillBackground(true);
    setCursor(Qt::PointingHandCursor);
    SetColor(clWhite);
}

void TColorPanel::SetColor(TColor color) {
    color_ = color;
    QPalette colours = palette();
    colours.setColor(QPalette::Window, toQColor(color));
    setPalette(colours);
    update();
}

void TColorPanel::mouseReleaseEvent(QMouseEvent* event) {
    QFrame::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit Click();
}
