#pragma once

#include <QDialog>

class QListWidget;
class QPushButton;
class TSlideShow;

// The player's slide picker: one row of slide cells (as the designer's grid draws them) to
// choose the slide the show goes to next. A passive dialog: set Show and SlideIndex, exec, read
// SlideIndex after Accepted (the Go button). GUI thread only.
class TGoToSlideForm : public QDialog {
public:
    explicit TGoToSlideForm(QWidget* parent = nullptr);

    TSlideShow* Show = nullptr;
    int SlideIndex = 0;
    int CellWidth = 76;
    int CellHeight = 60;

    QListWidget* ImageListBox() const { return ImageListBox_; }
    QPushButton* GoButton() const { return BitBtn1_; }
    QPushButton* CancelButton() const { return BitBtn2_; }

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    class CellDelegate;

    void FormShow();
    void FormResize();
    QSize cellSize() const;
    int itemHeight() const;
    void BitBtn1Click();

    QListWidget* ImageListBox_ = nullptr;
    QPushButton* BitBtn1_ = nullptr;
    QPushButton* BitBtn2_ = nullptr;
};
