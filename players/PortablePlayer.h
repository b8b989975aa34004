#pragma once

// The portable player's window: lists every show file found in the folder tree beside the
// program (an exported folder, an unpacked archive, a compilation disc), lets the user check and
// order them, and plays the checked shows one after the other in one player window, the whole
// queue repeated when "Loop" is checked. A play list ("playlist.lst" in a compilation disc's
// root) checks and orders the shows it names.
//
// For a run, sound files that lie on removable media (a disc, a stick) are copied into one
// folder per queued show in the user's private temporary folder, and the show's tracks are
// pointed at the copies, so that the disc is not read while the show plays; the copies and their
// folders are removed when the run ends. The fonts each show carries in its folder are installed
// for the run and removed afterwards.
//
// Boxes and file dialogs go through the message and dialog services. GUI thread only.

#include "player/SlidePrep.h"

#include <QList>
#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QWidget;
class TSlideShow;

// One entry of the list: the show file and the mark a play list gave it.
struct TShowRecord {
    QString Path;
    bool Checked = false;
};

// True when path lies on removable media: an optical disc (iso9660, udf) or a device the kernel
// reports as removable.
bool IsOnRemovableMedium(const QString& path);

// True for a show file's name: the extension ".sho" or ".bld", letter case ignored.
bool IsShowFileName(const QString& name);

// The file a command-line parameter names. A disc's autorun command names its files from the
// disc's root ("\playlist.lst"): such a parameter is taken from programFolder, with separators
// and letter case as a play list's paths; any other parameter is returned as it is.
QString CommandLineFile(const QString& programFolder, const QString& parameter);

// Plays the show file once, full screen (looping when the show says so), with the fonts it
// carries installed for the run. False when the show does not load (its box told why) or the
// play failed. services: null for the real clock and settings.
bool PlayShowFile(const QString& fileName, const TPlayerServices* services = nullptr);

class TPortablePlayerForm : public QMainWindow {
public:
    // programFolder: the folder whose tree is searched for shows (the program's own).
    // parameter: the program's first parameter; a play list (".lst") is loaded when the window is
    // first shown and, when it checks a show, started.
    explicit TPortablePlayerForm(const QString& programFolder, const QString& parameter = QString(),
                                 QWidget* parent = nullptr);
    ~TPortablePlayerForm() override;

    // ---- Set before a run ----
    // Decides which sound files are copied before a run; by default IsOnRemovableMedium.
    std::function<bool(const QString& path)> IsRemovable;
    // Handed to the player window (tests give a clock and a recorder).
    TPlayerServices Services;
    // Called with the queue just before the player window opens (tests look at the shows).
    std::function<void(const QList<TSlideShow*>& queue)> BeforePlay;

    // ---- Operations ----
    // Appends the paths of the show files (".sho", ".bld", letter case ignored) in folder and its
    // sub-folders to FoundFiles. Names beginning with "." are skipped, and linked folders are
    // not entered.
    void FindShows(const QString& folder);
    // Sorts FoundFiles (letter case ignored) and moves them to the end of the list, checked
    // when checked > 0.
    void AddFoundShows(int checked);
    // Loads the play list file: its shows come first in its order with its marks, replacing the
    // listed entry of the same file name; its "*" line sets Loop. Paths are taken from the list's
    // own folder (the disc's root); lines naming no file there, or a place outside it, are
    // left out. True when a show was checked.
    bool LoadPlayList(const QString& file);
    // Plays the checked shows (see the header comment), then returns.
    void PlayCheckedShows();
    // Copies show's sound files on removable media into a copy folder of its own and points
    // the tracks at the copies.
    void CopyRemovableSounds(TSlideShow& show);
    // Deletes the copies and their folders.
    void DeleteCopiedSounds();

    // ---- Handlers ----
    void btnStartClick();
    void bbBrowseClick();
    void ListBox1Click();
    void ListBox1ClickCheck();
    void BtnMoveUpClick();
    void btnMoveDownClick();
    void ReadPlayList1Click();
    void AboutthisProgram1Click();
    void BitBtn2Click();
    void EmptyListBox1();

    // ---- State, for tests ----
    // The records of the list, in list order.
    QList<TShowRecord> Records() const;
    // The entries' texts and check marks, in list order.
    QStringList EntryTexts() const;
    QList<bool> CheckMarks() const;
    const QStringList& FoundFiles() const { return FoundFiles_; }
    const QStringList& CopiedFiles() const { return CopiedFiles_; }
    const QStringList& CopyFolders() const { return CopyFolders_; }

    // ---- Controls ----
    QPlainTextEdit* Memo1 = nullptr;
    QLabel* Label2 = nullptr;
    QListWidget* ListBox1 = nullptr;
    QPushButton* BtnMoveUp = nullptr;
    QPushButton* btnMoveDown = nullptr;
    QPushButton* bbBrowse = nullptr;
    QPushButton* btnStart = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QCheckBox* cbxLoopQueue = nullptr;
    QWidget* pnlCopying = nullptr;
    QLabel* Label1 = nullptr;
    QProgressBar* pbCopyProgress = nullptr;
    QAction* ReadPlayList1 = nullptr;
    QAction* AboutthisProgram1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void FormCreate();
    void FormShow();
    // Adds an entry at row (-1: the end) for record, with the text and check mark given.
    void insertEntry(int row, const QString& text, const TShowRecord& record, bool checked);
    TShowRecord recordOf(int row) const;
    bool anyChecked() const;
    void exchangeEntries(int a, int b);
    // A new copy folder for show, unique among this run's and the temporary folder's; empty
    // when none can be made.
    QString makeCopyFolder(const TSlideShow& show);
    void repaintCopying();

    const QString programFolder_;
    const QString parameter_;
    QStringList FoundFiles_;
    QStringList CopiedFiles_;
    QStringList CopyFolders_;
    bool firstShow_ = true;
    bool settingChecks_ = false; // check marks set by the program, not clicked
};
