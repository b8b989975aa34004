#pragma once

#include "base/SharedTypes.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QSpinBox>
#include <QStringList>

class QButtonGroup;

// Controls that can show "the selected slides differ" besides a value: the property tabs show
// a setting of several slides at once.

// A spin box that can show no number at all. The empty text lasts until the user types or steps,
// and the first number entered counts as a change even when it equals the hidden value.
class TMixedSpinEdit : public QSpinBox {
    Q_OBJECT
public:
    explicit TMixedSpinEdit(QWidget* parent = nullptr);

    bool IsEmpty() const { return empty_; }
    // Shows no number (the value underneath stays, within the range).
    void SetEmpty();
    // Shows value (clamped to the range) and leaves the empty state.
    void SetValue(int value);

protected:
    QString textFromValue(int value) const override;
    void stepBy(int steps) override;

private:
    void leaveEmpty();

    bool empty_ = false;
};

// A check box whose grayed state (the slides differ) is shown as the partial state. The next
// click checks it and the box is a two-state box again.
class TMixedCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit TMixedCheckBox(const QString& text, QWidget* parent = nullptr);

    bool IsGrayed() const { return checkState() == Qt::PartiallyChecked; }
    void SetGrayed();
    // 0 unchecked, anything else checked; leaves the grayed state.
    void SetState(bool checked);

protected:
    void nextCheckState() override;
};

// A group of radio buttons, one per item, that can show no item chosen (ItemIndex -1). Click is
// emitted when the user chooses another item, never for a change made by code.
class TMixedRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    TMixedRadioGroup(const QString& title, const QStringList& items, QWidget* parent = nullptr);

    int ItemIndex() const { return itemIndex_; }
    // -1 (or any index outside the items) chooses none.
    void SetItemIndex(int index);
    int Count() const;

signals:
    void Click();

private:
    QButtonGroup* buttons_;
    int itemIndex_ = -1;
};

// A panel that shows a colour and reports a click on it.
class TColorPanel : public QFrame {
    Q_OBJECT
public:
    explicit TColorPanel(QWidget* parent = nullptr);

    TColor Color() const { return color_; }
    void SetColor(TColor color);

signals:
    void Click();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TColor color_ = clWhite;
};
