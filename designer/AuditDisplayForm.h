#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TSlideShow;

// The timing audit of the last run: for each slide its number, name, duration rule and how well
// it kept its time ("Ok", "Tight", "Late", "N/A" or "Unknown", with the milliseconds it had to
// spare), and the total. It reads the statistics the player wrote into the slides, once, when it
// is first shown; it marks the slides whose timing means nothing (the first slide of a run that
// did not loop, spacers, slides that wait for Enter) as not applicable.
//
// Modeless, and there is at most one: the designer holds it and frees it when the show is run,
// loaded or freed and when the main window closes. Closing it (its button, Esc or the close box)
// releases it: Released is emitted at once and the window deletes itself afterwards.
//
// The show is not owned and must outlive the window. The lines keep slide numbers, never slides:
// the show may change while the window is open, and a click on a line whose slide has gone does
// nothing. GUI thread only.
class TAuditDisplayForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 467;
    static constexpr int kHeight = 452;
    static constexpr int kHelpContext = 3002;
    // Spare time from which a slide's timing is "Ok".
    static constexpr int kComfortableMs = 1500;

    // The columns of the list.
    enum TColumn { colPicture, colNumber, colSlide, colDuration, colStatus, colSpare };
    // The status pictures.
    enum TStatusPicture { spOk, spTight, spLate, spNone = -1 };

    // selectSlide selects the slide of a clicked line (its index) in the designer's slide grid.
    TAuditDisplayForm(TSlideShow* show, std::function<void(int index)> selectSlide);
    ~TAuditDisplayForm() override;

    // The status picture a line shows; spNone for none.
    static int StatusPicture(const QTreeWidgetItem& line);
    // The line's record: the slide's number (1-based) and its milliseconds to spare.
    static int SlideNumber(const QTreeWidgetItem& line);
    static int Spare(const QTreeWidgetItem& line);

    // A click on a column's header: sorts by it.
    void SortBy(int column);
    int SortColumn() const { return sortColumn_; }
    bool SortToggle() const { return sortToggle_; }

    QTreeWidget* lvAudit;
    QLabel* lblTotMsToSpare;
    QPushButton* BitBtn1;

signals:
    // The window has been closed by the user; it deletes itself once control returns to the
    // event loop.
    void Released();

public slots:
    // Every way of closing ends here (the button and the close box through reject, Esc).
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void fitColumns();
    void lvAuditClick();

    TSlideShow* show_;
    std::function<void(int index)> selectSlide_;
    int sortColumn_ = colNumber;
    bool sortToggle_ = false;
    bool shown_ = false;
    bool released_ = false;
};
