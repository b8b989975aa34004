#pragma once

#include <QComboBox>
#include <QString>

// A drop-down list whose box shows a current text too long for it with its middle left out
// ("Disc image /home/ann/…/Discs/trip.iso"), so that both ends stay in sight, and names the
// whole text in its tool tip (the current item's own tool tip when it has one). The list that
// drops down shows every item whole. GUI thread only.
class TElidingComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit TElidingComboBox(QWidget* parent = nullptr);

    // The current text as the box shows it at its present width.
    QString DisplayedText() const;
    // What the box's tool tip says: the current item's own tool tip, else the current text when
    // the box cannot show it whole, else nothing.
    QString ToolTipText() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The width the box gives its text.
    int textRoom() const;
};
