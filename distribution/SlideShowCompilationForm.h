#pragma once

// The "Slide Show CD Compilation" dialog: named compilations of show files (".ssc" files in the
// user's "My Slide Shows"), each show marked or not, with a loop flag; "Burn CD" stages the
// portable player, the play list and autorun.inf in a temporary folder and hands the folder and
// the shows to the burn dialog, which gathers each show into its own folder and burns the disc.
//
// GUI thread only.

#include "distribution/CompilationBurnJob.h"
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
