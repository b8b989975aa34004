#pragma once

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;

// The "Tip" window of the tip-of-the-day component: a title, a panel with a light bulb and one
// tip chosen at random, "Next Tip", "Close" and the "Show tips at startup" box. The component
// (designer/KRVTipDialog.h) fills it, shows it modally and reads the box back. GUI thread only.
class TKRVTipDialogForm : public QDialog {
public:
    explicit TKRVTipDialogForm(QWidget* parent = nullptr);
    ~TKRVTipDialogForm() override;

    // The tips the window chooses from, one per entry; set before the window is shown.
    QStringList& Tips() { return tips_; }

    QLabel* Label1() const { return Label1_; } // the title
    QLabel* Label2() const { return Label2_; } // "Did you know..."
    QLabel* Label3() const { return Label3_; } // the tip
    QFrame* Panel() const { return Panel_; }
    QPushButton* Button1() const { return Button1_; } // "Next Tip"
    QPushButton* Button2() const { return Button2_; } // "Close"
    QCheckBox* CheckBox() const { return CheckBox_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void Button1Click();
    void Button2Click();
    // Seeds the generator from the clock and shows a tip drawn from the whole list.
    void showRandomTip();

    QStringList tips_;
    QLabel* Label1_ = nullptr;
    QFrame* Panel_ = nullptr;
    QLabel* Bulb_ = nullptr;
    QLabel* Label2_ = nullptr;
    QLabel* Label3_ = nullptr;
    QPushButton* Button1_ = nullptr;
    QPushButton* Button2_ = nullptr;
    QCheckBox* CheckBox_ = nullptr;
};
