#pragma once

// Authoring a DVD-Video folder with one menu and one title per video, over dvdauthor and spumux.
//
// The menu is the video MenuMPEGFile (an MPEG-2 DVD stream of the frame size). Each button added
// with AddMenuButton is a rectangle on it that plays its video; every title returns to the menu
// when it ends. Build puts the buttons into the menu video as a highlight subpicture (spumux),
// then has dvdauthor write OutputDir + "DVD/VIDEO_TS" (and "DVD/AUDIO_TS"): the menu, and per video
// a title set holding its one title, in the order of the buttons.
//
// Contract: GUI thread. Set the properties, add the buttons, call Build; it blocks while
// turning the event loop and reports progress through the two signals. Abort (from a Stop
// button, or a slot of the signals) kills the running tool and Build returns false. On failure
// ErrorText names the tool and its message; the authoring's own work folder is always removed,
// and a failed or stopped build leaves no half-written VIDEO_TS folder behind.
//
// The videos and the menu are handed to the tools under names of our own (links in the work
// folder), so no character of a user's path reaches a tool's description language.

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>

#include <vector>

class TExternalTool;

class TDvdAuthor : public QObject {
    Q_OBJECT
public:
    explicit TDvdAuthor(QObject* parent = nullptr);
    ~TDvdAuthor() override;

    // The output folder; the authored files go to OutputDir + "DVD/VIDEO_TS". A missing trailing
    // separator is supplied.
    QString OutputDir;
    QString MenuMPEGFile;
    // 720 x 480 authors an NTSC disc, 720 x 576 (or anything else) a PAL one.
    QSize FrameSize{720, 480};

    // A button: its edges on the menu page (right and bottom are the first pixels outside it),
    // flag 1 for a button that plays videoPath. False for a rectangle that is empty or leaves
    // the frame, a missing video, or more buttons than a DVD menu holds (36).
    bool AddMenuButton(int top, int left, int right, int bottom, int flag, const QString& videoPath);

    // Authors the DVD of the buttons added since the last build; true on success. The buttons
    // are used up either way: the next build takes new ones.
    bool Build();
    // Kills the running tool; Build returns false.
    void Abort();

    QString ErrorText() const { return error_; }
    bool Ntsc() const { return FrameSize.height() == 480; }

    // A button as spumux takes it: x0, y0 inclusive, x1, y1 exclusive, y values even (the
    // subpicture is interlaced), within the frame.
    static QRect SubpictureRect(int top, int left, int right, int bottom, QSize frame);

signals:
    // The position within the current step, 0..100.
    void OnProcessing(int iPos);
    // A step begins: Step of Steps (1 the buttons, 2 the disc), iPos as in OnProcessing.
    void OnTotalProcessing(int iPos, int Step, int Steps);

private:
    struct TButton {
        QRect Area; // as spumux takes it
        QString Video;
    };

    bool buildDisc();
    bool runTool(TExternalTool& tool);
    bool makeButtonPictures(const QString& folder, QString& highlight, QString& select);
    bool writeSpumuxXml(const QString& path, const QString& highlight, const QString& select);
    bool writeDvdauthorXml(const QString& path, const QString& menu, const QStringList& titles);
    bool fail(const QString& text);

    std::vector<TButton> buttons_;
    QPointer<TExternalTool> running_;
    bool aborted_ = false;
    QString error_;
};
