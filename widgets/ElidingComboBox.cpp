#include "widgets/ElidingComboBox.h"

#include <QEvent>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include <algorithm>

TElidingComboBox::TElidingComboBox(QWidget* parent) : QComboBox(parent) {}

int TElidingComboBox::textRoom() const {
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // The style draws the label a pixel in from each side of the field; an icon takes its own.
    int room = field.width() - 2;
    if (!option.currentIcon.isNull())
        room -= option.iconSize.width() + 4;
    return std::max(0, room);
}

QString TElidingComboBox::DisplayedText() const {
    return fontMetrics().elidedText(currentText(), Qt::ElideMiddle, textRoom());
}

QString TElidingComboBox::ToolTipText() const {
    const QString own = currentData(Qt::ToolTipRole).toString();
    if (!own.isEmpty())
        return own;
    return DisplayedText() == currentText() ? QString() : currentText();
}

// The items change with their signals blocked at times; the tip is worked out when it is asked
// for.
bool TElidingComboBox::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip)
        setToolTip(ToolTipText());
    return QComboBox::event(event);
}

void TElidingComboBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    option.currentText = DisplayedText();
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}
