#pragma once

// The "Slide Show CD Compilation" dialog: named compilations of show files (".ssc" files in the
// user's "My Slide Shows"), each show marked or not, with a loop flag; "Burn CD" stages the
// portable player, the play list and autorun.inf in a temporary folder and hands the folder and
// the shows to the burn dialog, which gathers each show into its own folder and burns the disc.
//
// GUI thread only.

#include "model/Compilation.h"
#include "platform/WriteGate.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class TCDWrite;
class TFormMemory;
class TSettings;
class TWorkFolder;

// Fills staging (which exists) for a compilation disc: with the player, the player's copy from
// playerFile, "playlist.lst" when a show is marked, and autorun.inf opening the play list (or
// the player alone). A copy failure is told by the copy's own box; a play list or autorun.inf
// that cannot be written by "Unable to create the autorun.inf file: ...". False when anything is
// missing: a disc that lacks a file it names is not burned.
bool StageCompilationFiles(const QString& staging, const TCompilation& compilation, bool includePlayer,
                           const QString& playerFile);

// The files a compilation's disc is made from besides its staging folder, for its burn's write gate
// (TCDWrite::Kept): the compilation file, every show with its files (each show loaded quietly to
// learn them), the player at playerFile (when not empty). A disc image may replace none of them.
QList<TKeptFiles> CompilationDiscFiles(const QString& compilationFile, const TCompilation& compilation,
                                       const QString& playerFile);

// Takes the staging folder of a compilation disc for one burn: the private temporary folder +
// "LMVL_C" (or "LMVL_C-<pid>" while another burn holds that one; what a killed burn left is
// removed first, see TWorkFolder), made empty. Its path with a trailing separator; empty when
// there is no private temporary folder or the folder cannot be made. The folder goes with
// staging.
QString TakeCompilationStaging(TWorkFolder& staging);

class TSlideShowCompilationForm : public QDialog {
    Q_OBJECT

public:
    // programFolder: where the player is found; the running program's folder when empty.
    explicit TSlideShowCompilationForm(QWidget* parent, const QString& programFolder = QString());
    ~TSlideShowCompilationForm() override;

    // The folder holding compilations and shows: the documents folder + "/My Slide Shows".
    static QString ShowsFolder();

    // Adds an item showing path's file name without its last four characters, holding path. For
    // the combo a name already there (without regard to case) is not added: -1.
    int AddShowItem(QComboBox* list, const QString& path);
    int AddShowItem(QListWidget* list, const QString& path, bool marked);

    // The compilation the included list stands for.
    TCompilation CurrentCompilation() const;
    QString CompilationFileName() const; // of the selected combo item; empty when none
    QStringList IncludedPaths() const;
    QStringList AvailablePaths() const;

    // Stand-ins for the user's answers and the writer; tests replace them.
    std::function<bool(QString& name)> AskCompilationName;
    std::function<std::unique_ptr<TCDWrite>()> MakeWriter;
    // Runs the burn dialog (modal) for the staging folder, label and shows; tests replace it.
    std::function<void(const QString& staging, const QString& label, const QStringList& shows)> RunBurnForm;

    QComboBox* cbCompilations = nullptr;
    QPushButton* btnNew = nullptr;
    QListWidget* lbIncluded = nullptr;
    QListWidget* lbAvailable = nullptr;
    QPushButton* btnAddOne = nullptr;
    QPushButton* btnAddAll = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnUp = nullptr;
    QPushButton* btnDown = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnBurn = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QCheckBox* cbxIncludePlayer = nullptr;
    QCheckBox* cbxLoop = nullptr;

public slots:
    void cbCompilationsChange();
    void btnNewClick();
    void lbAvailableClick();
    void lbIncludedClick();
    void btnAddOneClick();
    void btnAddAllClick();
    void btnDeleteClick();
    void btnUpClick();
    void btnDownClick();
    void Button1Click();
    void btnSaveClick();
    void btnBurnClick();
    // Files dropped from the file manager onto the included list.
    void DragDropFiles1ProcessDropped(const QStringList& files);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    void buildControls();
    void FormCreate();
    void fillAvailable();
    void setSaveBurnFromIncluded();
    void moveAvailable(bool selectedOnly);
    void exchangeIncluded(int offset);
    bool addDroppedShow(const QString& path);
    QString playerFile() const;

    QString programFolder_;
    QString browseFolder_;
    TFormMemory* FormMemory1 = nullptr;
};

// Opens the dialog modal over parent.
int RunCompilationDialog(QWidget* parent);
