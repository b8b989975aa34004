#pragma once

// "Convert to an Anfy Applet": the web page export's dialog. It offers the applet, its size,
// its options, the background colour and sound, asks for the page file, and runs the web page
// job (distribution/WebPageJob.h) with the options of its controls, showing its progress (with a
// Stop button) and its boxes. Between runs it remembers whether the pictures must be made again
// (something that shows in them changed since the last run: the size, the colour, the background
// option, the folder).
//
// GUI thread only. The show is the caller's and must outlive the dialog.

#include <QDialog>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>

#include "base/SharedTypes.h"
#include "distribution/WebPageJob.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QSlider;
class QSpinBox;
class QTabWidget;
class QWidget;
class TSlideShow;
struct TAnfyPageSettings;
class TProgressPanel;
class TBusyCursor;

class TAnfyForm : public QDialog {
    Q_OBJECT

public:
    // How a run with a chosen page file ended.
    using TPageResult = TWebPageResult;

    // programFolder: where the applet files are looked for; the running program's folder when
    // empty.
    TAnfyForm(QWidget* parent, TSlideShow& show, const QString& programFolder = QString());
    ~TAnfyForm() override;

    // The applet's size: the slider's position as the height, the width from the show's aspect.
    QSize AppletSize() const;
    // The applet of the selected page.
    int AppletIndex() const;
    TColor BackgroundColor() const { return backgroundColor_; }
    bool MustRender() const { return mustRender_; }
    QString LastFolder() const { return lastFolder_; }
    // The page of the last run that built one; empty when none.
    QString PageFile() const { return pageFile_; }

    // The run OK starts once the page file is chosen (the save dialog's name): the web page job
    // with the controls' options. makeFolder: a missing folder is made (and taken away again when
    // nothing was built).
    TPageResult CreatePage(const QString& fileName, bool makeFolder = false);
    // The page's settings as the controls give them, for slideCount pictures.
    TAnfyPageSettings PageSettings(int slideCount) const;

    // The controls, as the dialog shows them.
    QFrame* Panel1 = nullptr;
    QWidget* Shape1 = nullptr;
    QSlider* TrackBar1 = nullptr;
    QLabel* lblSlider = nullptr;
    QWidget* Panel2 = nullptr;
    QPushButton* btnBackground = nullptr;
    QWidget* PaintBox1 = nullptr;
    QCheckBox* cbxUseBackground = nullptr;
    QLabel* lblSoundFile = nullptr;
    QComboBox* cbSoundFile = nullptr;
    QCheckBox* cbxLoopSound = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QSpinBox* seCFSpeed = nullptr;
    QCheckBox* cbxProgressiveFade = nullptr;
    QSpinBox* sePFSpeed = nullptr;
    QSpinBox* sePFCurve = nullptr;
    QComboBox* cbFlip = nullptr;
    QSpinBox* seMTilesWidth = nullptr;
    QSpinBox* seMTilesHeight = nullptr;
    QSpinBox* sePause = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* btnTry = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    TProgressPanel* pnlProgress = nullptr;
    QLabel* lblProgress = nullptr;
    QProgressBar* pbProgress = nullptr;
    QPushButton* btnStop = nullptr;

    // The applet maker's home page, which "Visit the Anfy Home Page" opens.
    static const char* const HomePage;

public slots:
    void TrackBar1Change();
    void btnBackgroundClick();
    void cbxUseBackgroundClick();
    void cbSoundFileClick();
    void BitBtn1Click();
    void btnStopClick();
    void btnTryClick();
    void Button1Click();

protected:
    void showEvent(QShowEvent* event) override;
    // The window does not close while a run is under way; closing it stops the run.
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Escape and Close stop a run under way instead of closing the window.
    void reject() override;

private:
    void buildControls();
    QWidget* buildOptions();
    QWidget* buildAppletPages();
    void FormCreate();
    void FormShow();
    void fillSoundList();
    void EnableAll(bool enabled);
    void showProgressPanel(int slides);

    // The report through which the run's progress reaches the controls.
    TWebPageJobReport controlsReport();
    // The chosen background sound's full path; empty for "(none)".
    QString soundFile() const;

    TSlideShow& show_;
    QString programFolder_;
    QSize designSize_; // the show's, for the applet's width
    TColor backgroundColor_ = clWhite;
    bool mustRender_ = true;
    bool recycleConfirmed_ = false;
    TWebPageJob* job_ = nullptr;        // the run under way
    std::unique_ptr<TBusyCursor> busy_; // while the run keeps the program busy
    bool running_ = false;
    bool pageWritten_ = false; // "Try Your Page" has a page to open
    QString lastFolder_;
    QString pageFile_;
    QStringList soundFiles_; // the full path of each sound item after "(none)"
    bool shown_ = false;
};

// Opens the web page export for show, modal over parent. programFolder as TAnfyForm's.
void RunAnfyForm(QWidget* parent, TSlideShow& show, const QString& programFolder = QString());
