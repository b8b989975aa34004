#pragma once

#include "platform/Settings.h"

#include <QDialog>
#include <QString>

class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class TSlide;
class TSlideShow;
class TSlideSound;
class TTimeCellDelegate;

// The dialog that spreads the playing time of one slide's sound track over that slide and the
// selected slides that follow it. The grid lists the slides with their times; Distribute proposes
// equal shares (the first slide's share plus its transition time); the user edits every time but
// the last, which absorbs the difference. OK makes every slide but the last a timed slide (its
// transition shortened to leave it at least 500 ms, when it can) and the last one wait for the
// track's end, and marks the show modified. Cancel changes nothing.
//
// Rows and columns are counted as the user sees the grid: row 0 is the header ("   Slide",
// "Time (ms)"), rows 1 to n the slides first to last; column 0 the slide's name, column 1 its
// time. The show, the slides and the track are not owned and must outlive the dialog. GUI
// thread only.
class TDistSoundTimeForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 507;
    static constexpr int kClientHeight = 450;
    static constexpr int kHelpContext = 2007;
    // The least time a slide can have, in ms.
    static constexpr int kSlideMinimumMs = 500;
    static constexpr int kSoundBufferMs = 800;
    static constexpr int kTimeDigits = 6;

    // settings: where the window's place is remembered.
    explicit TDistSoundTimeForm(QWidget* parent = nullptr, TSettings settings = TSettings());
    ~TDistSoundTimeForm() override;

    // Set by the opener before the dialog is shown: the show, the range's first and last slide
    // indexes (at least two slides) and the first slide's track A or B.
    void SetShow(TSlideShow* show) { show_ = show; }
    void SetFirst(int first) { first_ = first; }
    void SetLast(int last) { last_ = last; }
    void SetTrack(TSlideSound* track) { track_ = track; }

    // The track's length, cut to its stop point and less its start point, in ms.
    int PlayingTime() const { return playingTime_; }
    // The number of slides in the range.
    int SlideCount() const;

    // The text of a cell, as the user sees it (the open editor's text for the edited cell).
    QString Cell(int column, int row) const;
    // The cell being edited and its value when it was entered (row -1: none).
    int RememberedValue() const { return rememberedValue_; }
    int RememberedRow() const { return rememberedRow_; }
    int RememberedColumn() const { return rememberedColumn_; }
    // The grid's current cell.
    int Row() const;
    int Col() const;
    // Whether a cell can be selected: the time cells of every slide but the last.
    bool CanSelect(int column, int row) const;

    QLabel* lbHeader;
    QTableWidget* StringGrid1;
    QPlainTextEdit* Memo1;
    QFrame* Panel1;
    QLabel* Image1;
    QPushButton* btnDistribute;
    QPushButton* btnOk;
    QPushButton* btnCancel;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class TTimeCellDelegate;

    void FormCreate();
    void FormShow();
    void fillGrid();
    // Row and column of the grid's view for a grid cell; the header row is the view's header.
    void setCell(int column, int row, const QString& text);
    // Reads a cell as a time; false when it holds no number.
    bool cellNumber(int column, int row, int& value) const;
    TSlide* slideOfRow(int row) const;
    void selectTimeCell(int row);

    // The grid's cell entry and exit (also run for Enter and when the grid loses the focus):
    // the cell left adjusts the last row, the cell entered is remembered and its slide shown.
    // False when the cell cannot be selected.
    bool SelectCell(int column, int row);
    // The open editor's text goes into its cell.
    void commitEditor();
    void EnterPressed();
    // The remembered value goes back into the remembered cell.
    void EscapePressed();
    void showSlide(int row);
    void focusChanged(QWidget* old, QWidget* now);
    bool inGrid(const QWidget* widget) const;

    void btnDistributeClick();
    void btnOkClick();

    TSettings settings_;
    TSlideShow* show_ = nullptr;
    TSlideSound* track_ = nullptr;
    int first_ = 0;
    int last_ = 0;
    int playingTime_ = 0;
    int rememberedValue_ = 0;
    int rememberedColumn_ = -1;
    int rememberedRow_ = -1;
    bool shown_ = false;
    bool selecting_ = false;
    TTimeCellDelegate* delegate_ = nullptr;
    QMetaObject::Connection focusWatch_;
};

// Shows the dialog modally over parent for the slides first to last of show and the first
// slide's track; true on OK, and the slides then hold their new times.
bool DistributeSoundTime(QWidget* parent, TSlideShow& show, int first, int last, TSlideSound& track,
                         TSettings settings = TSettings());
