#pragma once

#include "base/WildMatch.h"
#include "platform/Settings.h"

#include <QByteArray>
#include <QDialog>
#include <QImage>
#include <QList>
#include <QString>

#include <memory>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSlider;
class QWidget;
class TJpegRecompressRun;
class TPictureView;
class TSlide;

// The dialog that re-encodes the JPEG pictures of some slides at a lower quality to make them
// smaller. The first slide's picture is shown at the quality chosen with the slider (Try), with
// the bytes saved: whole, scaled down to the room left of the panel, or at its own size with
// scroll bars ("Actual size"), where the encoder's traces show. Accept re-encodes every picture
// of the list and writes each as a new file beside its source picture, named after it with the
// quality in parentheses before the extension ("beach(30).jpg"), and points the slide at it.
// Source pictures are never written over; a picture that was re-encoded before is encoded again
// from its source picture while that exists (see SourceName).
//
// Accept spreads the pictures over every core while the dialog shows the progress; Stop (the
// Cancel button while the pictures are written) ends the run early. The files are written and
// the slides changed in slide order: when the run ends early, by Stop or by a picture that cannot
// be read or written, the slides before that point have their new files and the others keep
// their pictures, and no partial file is left. The dialog then closes with Cancel; the opener
// looks at the slides' file names to see what changed.
//
// The opener gives the slides (not owned, at least one) before showing the dialog. GUI thread.
class TJPEGCompressionForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 696;
    static constexpr int kHeight = 480;
    static constexpr int kHelpContext = 3;
    // The panel's distance from the right and bottom edges.
    static constexpr int kPanelMargin = 15;

    explicit TJPEGCompressionForm(QWidget* parent = nullptr, TSettings settings = TSettings());
    ~TJPEGCompressionForm() override;

    void SetSlides(const QList<TSlide*>& slides) { slides_ = slides; }
    const QList<TSlide*>& Slides() const { return slides_; }
    // Worker threads of a run; 0 uses every core.
    void SetThreadCount(int threads) { threads_ = threads; }

    // name, or the source picture it was re-encoded from: for "beach(40).jpg" that is
    // "beach.jpg" in the same folder when that file exists.
    QString SourceName(const QString& name) const;
    // The file a picture re-encoded at quality goes to: SourceName without its extension, the
    // quality in parentheses, the extension.
    QString TargetName(const QString& name, int quality) const;

    // The state of the preview: the picture shown (the current encoding decoded), its bytes,
    // the size first loaded, the quality the slider cannot go above, the slide shown.
    const QImage& Image() const { return image_; }
    int ImageQuality() const { return imageQuality_; }
    qint64 StreamSize() const { return stream_.size(); }
    qint64 StartingSize() const { return startingSize_; }
    int HighestQuality() const { return highestQuality_; }
    TSlide* CurrentSlide() const { return currentSlide_; }
    // True while Accept's run writes the files.
    bool Running() const { return run_ != nullptr; }

    TWildMatch WildMatch1;
    TPictureView* PictureView1; // the picture, left of the panel
    QWidget* Panel1;
    QLabel* lbSelect;
    QSlider* TrackBar1;
    QLabel* lbCompression;
    QPushButton* btnTry;
    QWidget* Panel2;
    QLabel* lbPanel2;
    QProgressBar* pbProgress;
    QCheckBox* cbxActualSize;
    QPushButton* btnAccept;
    QPushButton* btnCancel;

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormShow();
    void ShowResult();
    void TrackBar1Change();
    // Encodes the current slide's source picture at the slider's quality; false (told) when it
    // cannot be loaded or encoded.
    bool Recompress();
    void btnTryClick();
    void btnAcceptClick();
    void placePanel();
    // Tells of a failure and closes with Cancel once the dialog is up.
    void failAndClose(const QString& caption, const QString& text);
    // Accept's run: its progress, and its end.
    void runWritten(int written);
    void runFinished();

    TSettings settings_;
    QList<TSlide*> slides_;
    TSlide* currentSlide_ = nullptr;
    QImage image_;
    QByteArray stream_;
    int imageQuality_ = 0;
    qint64 startingSize_ = 0;
    int highestQuality_ = 100;
    QString information_;
    int threads_ = 0;
    bool shown_ = false;
    std::unique_ptr<TJpegRecompressRun> run_;
};

// Opens the dialog modally over parent on slides; true on OK.
bool SetJpegQuality(QWidget* parent, const QList<TSlide*>& slides, const TSettings& settings = TSettings());
