#pragma once

// The screen saver's preview: the show's slides one after another, one a second, each as its
// thumbnail on its background colour, drawn inside the small window that the desktop's display
// settings give the saver (or in a small window of its own).
//
// The preview has no way to close itself: it lasts until its window is closed (a termination
// signal closes it) or, inside another program's window, until that window is gone, which each
// tick checks. GUI thread only; the show is the caller's and must outlive the form.

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

class QTimer;
class TForeignWindow;
class TSlideShow;

class TScreenSaverPreviewForm : public QWidget {
    Q_OBJECT
public:
    // The size of a preview in a window of its own.
    static constexpr int kClientWidth = 164;
    static constexpr int kClientHeight = 132;
    static constexpr int kTimerIntervalMs = 1000;

    // A preview of show inside parent, taking its size, or in a window of its own when parent
    // is null.
    TScreenSaverPreviewForm(TSlideShow& show, std::unique_ptr<TForeignWindow> parent);
    ~TScreenSaverPreviewForm() override;

    // Called after each slide drawn, with the index of the slide drawn (tests, the frame limit).
    std::function<void(int drawnIndex)> OnSlideDrawn;

    // The index of the slide the next tick draws.
    int NextIndex() const { return nextIndex_; }
    // The picture on the form.
    const QImage& Picture() const { return picture_; }
    QTimer* Timer1() const { return timer1_; }

    // Draws the slide at the next index and moves the index on (back to 0 after the last slide).
    // Inside another program's window that is gone, closes the form instead.
    void Timer1Timer();

signals:
    void Closed();

protected:
    void showEvent(QShowEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void CreateParams();
    void FormShow();

    TSlideShow& show_;
    std::unique_ptr<TForeignWindow> parent_;
    QSize previewSize_;
    int nextIndex_ = 0;
    QImage picture_;
    QTimer* timer1_;
    bool shownOnce_ = false;
};

// The preview picture of one slide at size: a slide without thumbnail is its background colour;
// otherwise its thumbnail is centred on white and the white surround (everything white that
// touches the top-left corner) takes the background colour.
QImage PreviewPicture(const QImage& thumbnail, QRgb background, QSize size);

// Plays show's preview modally (the screen saver's "/p" switch): inside the window parentId, or
// in a window of its own for 0, until the form closes. False, with the reason in errorText, when
// parentId names no window the preview can be drawn into. onSlideDrawn as the form's.
bool PlayPreview(TSlideShow& show, std::uint64_t parentId, QString* errorText,
                 const std::function<void(TScreenSaverPreviewForm&, int drawnIndex)>& onSlideDrawn = {});
