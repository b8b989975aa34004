#pragma once

// "Convert to an Anfy Applet": the web page export. It composes every slide into a JPEG picture
// of the applet's size ("SLD0000.jpg", ...), copies the files of one of the three outside Anfy
// applets from beside the program, copies a background sound, and writes the HTML page that runs
// the applet over the pictures (distribution/AnfyPage.h).
//
// The pictures are made again only when something that shows in them changed since the last
// run of the dialog (the size, the colour, the background option, the folder); a further run into
// the same folder keeps them and only replaces the other files, after asking once whether the old
// ones may go to the trash.
//
// Before anything is written the export checks its target (a folder that can be written; page,
// picture, applet and sound names that pass the write gate: no folder, pipe or device, no file of
// the show or of the program) and, when it renders, the show's pictures. Everything the run writes
// is staged in the folder and takes its name once all of it is there: a run that fails or is
// stopped leaves the folder's files as they were.
//
// GUI thread only. The show is the caller's and must outlive the dialog.

#include <QDialog>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include "base/SharedTypes.h"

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
class TWriteGate;
class TProgressPanel;

class TAnfyForm : public QDialog {
    Q_OBJECT

public:
    // How a run with a chosen page file ended.
    enum class TPageResult {
        Built,    // the page was written
        AskAgain, // the folder was refused before anything was done: choose another
        Failed,   // refused or failed, with a box saying why; nothing of the run is left
        Stopped,  // "Stop": nothing of the run is left
    };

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

    // The run OK starts once the page file is chosen (the save dialog's name). makeFolder: a
    // missing folder is made (and taken away again when nothing was built).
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

    // The parts of a run, each false (after its box) when the run must end.
    void declare(TWriteGate& gate, const QString& fileName, const QStringList& pictureNames) const;
    bool targetUsable(const QString& fileName, TWriteGate& gate);
    bool picturesPresent();
    void RecycleOldFiles(const QString& folder);
    TPageResult renderPictures(const QString& folder, TWriteGate& gate);
    bool copyFileInto(const QString& source, const QString& folder, const QString& name, TWriteGate& gate);
    bool copyAppletFiles(const QString& folder, TWriteGate& gate);
    bool copySound(const QString& folder, TWriteGate& gate);
    QString ProgramFile(const QString& name) const;
    QString soundFile() const;

    TSlideShow& show_;
    QString programFolder_;
    QSize designSize_; // the show's, for the applet's width
    TColor backgroundColor_ = clWhite;
    bool mustRender_ = true;
    bool recycleConfirmed_ = false;
    bool stop_ = false;
    bool running_ = false;
    bool pageWritten_ = false; // "Try Your Page" has a page to open
    QString lastFolder_;
    QString pageFile_;
    QStringList soundFiles_; // the full path of each sound item after "(none)"
    bool shown_ = false;
};

// Opens the web page export for show, modal over parent. programFolder as TAnfyForm's.
void RunAnfyForm(QWidget* parent, TSlideShow& show, const QString& programFolder = QString());
