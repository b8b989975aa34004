#pragma once

// The progress panel that floats over a form while the form works: a raised panel outside the
// form's layout, so that showing and hiding it never changes the form's size, holding a
// centred, word-wrapped label over a progress bar and, when asked for, a button that stops the
// work. ShowCentred puts it in the middle of the form above the other controls; it stays in the
// middle while the form changes size.
//
// GUI thread only. The panel is a child of the form and goes with it.

#include <QFrame>
#include <QString>

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

class TProgressPanel : public QFrame {
public:
    // stopCaption: the stop button's text; no button when it is empty.
    explicit TProgressPanel(QWidget* form, const QString& stopCaption = QString());

    QLabel* Label() const { return label_; }
    QProgressBar* Bar() const { return bar_; }
    QPushButton* StopButton() const { return stop_; }
    // Puts widget above the label, as a heading of the work (the panel takes it over).
    void AddAbove(QWidget* widget);

    // Empties the label, sets the bar to its minimum, gives the panel the size its contents
    // ask for, centres it in the form and shows it above the form's controls.
    void ShowCentred();

    // The panel's width, or the form's less a margin on each side when the form is narrower.
    static constexpr int kWidth = 320;
    static constexpr int kFormMargin = 8;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitAndCentre();

    QVBoxLayout* layout_ = nullptr;
    QLabel* label_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QPushButton* stop_ = nullptr;
};
