#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class QWidget;

// File, folder, colour and font dialogs go through one replaceable service, like the message
// boxes: the programs use the Qt dialogs, tests install a scripted service whose answers stand in
// for the user's choice (a dialog that was not scripted fails the test instead of waiting).

struct TFileDialogRequest {
    QString Title;
    QString Folder;   // the folder the dialog starts in
    QString FileName; // the proposed name (save dialogs)
    QString Filter;   // Qt name filters, ";;" between them ("Pictures (*.jpg *.png);;All files (*)")
    QString DefaultSuffix;
};

struct TColorDialogRequest {
    QString Title;
    QColor Color;
    bool FullOpen = true; // any colour, the custom colour part shown
};

struct TFontDialogRequest {
    QString Title;
    QFont Font;
};

class TDialogService {
public:
    virtual ~TDialogService() = default;
    // Each returns false when the user cancels; the out value is left as it was then.
    virtual bool OpenFileNames(QWidget* parent, const TFileDialogRequest& request, QStringList& files) = 0;
    virtual bool SaveFileName(QWidget* parent, const TFileDialogRequest& request, QString& file) = 0;
    virtual bool ExistingFolder(QWidget* parent, const TFileDialogRequest& request, QString& folder) = 0;
    virtual bool ChooseColor(QWidget* parent, const TColorDialogRequest& request, QColor& color) = 0;
    virtual bool ChooseFont(QWidget* parent, const TFontDialogRequest& request, QFont& font) = 0;
};

// The service in use: the one installed last, else the Qt dialogs.
TDialogService& DialogService();
// Installs service (not owned; null restores the Qt dialogs) and returns the one it replaces.
TDialogService* SetDialogService(TDialogService* service);

class TDialogServiceScope {
public:
    explicit TDialogServiceScope(TDialogService& service) : previous_(SetDialogService(&service)) {}
    ~TDialogServiceScope() { SetDialogService(previous_); }
    TDialogServiceScope(const TDialogServiceScope&) = delete;
    TDialogServiceScope& operator=(const TDialogServiceScope&) = delete;

private:
    TDialogService* previous_;
};

// The tests' service: every call takes the next scripted answer, which must be of the same kind.
// An answer that is missing or of another kind is recorded in Unexpected and counts as Cancel.
class TScriptedDialogService : public TDialogService {
public:
    enum class TKind { OpenFiles, SaveFile, Folder, Color, Font };

    void ExpectOpenFiles(const QStringList& files) { push(TKind::OpenFiles, files); }
    void ExpectSaveFile(const QString& file) { push(TKind::SaveFile, file); }
    void ExpectFolder(const QString& folder) { push(TKind::Folder, folder); }
    void ExpectColor(const QColor& color) { push(TKind::Color, color); }
    void ExpectFont(const QFont& font) { push(TKind::Font, font); }
    void ExpectCancel(TKind kind) { push(kind, QVariant()); }

    bool OpenFileNames(QWidget* parent, const TFileDialogRequest& request, QStringList& files) override;
    bool SaveFileName(QWidget* parent, const TFileDialogRequest& request, QString& file) override;
    bool ExistingFolder(QWidget* parent, const TFileDialogRequest& request, QString& folder) override;
    bool ChooseColor(QWidget* parent, const TColorDialogRequest& request, QColor& color) override;
    bool ChooseFont(QWidget* parent, const TFontDialogRequest& request, QFont& font) override;

    // The requests in the order they came, for checking titles, folders and filters.
    QList<TFileDialogRequest> FileRequests;
    QList<TColorDialogRequest> ColorRequests;
    QList<TFontDialogRequest> FontRequests;
    // Dialogs that had no matching answer, by kind.
    QList<TKind> Unexpected;
    // True when every scripted answer was used.
    bool Done() const { return answers_.isEmpty(); }

private:
    struct TAnswer {
        TKind Kind;
        QVariant Value; // invalid: the user cancels
    };
    void push(TKind kind, const QVariant& value) { answers_.append({kind, value}); }
    // The next answer when it is of this kind; an invalid value otherwise.
    QVariant take(TKind kind);

    QList<TAnswer> answers_;
};
