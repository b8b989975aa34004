/*
 * Provides the Qt dialog service, the scripted test service and the global switch between them. A
 * file-scope pointer holds the installed service: DialogService returns it when set and otherwise
 * a function-local Qt service, and SetDialogService swaps the pointer and hands back the old one
 * so that nested installs unwind in reverse order. Each Qt method turns a cancelled dialog into
 * false and leaves its out value untouched. Each scripted method logs its request first, then
 * consumes the front scripted answer only when that answer's kind matches.
 */
#include "widgets/DialogService.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>

namespace {

class TQtDialogService : public TDialogService {
public:
    bool OpenFileNames(QWidget* parent, const TFileDialogRequest& request, QStringList& files) override {
        // The static call returns an empty list on cancel, which is then reported as false.
        const QStringList chosen =
            QFileDialog::getOpenFileNames(parent, request.Title, request.Folder, request.Filter);
        if (chosen.isEmpty())
            return false;
        files = chosen;
        return true;
    }

    bool SaveFileName(QWidget* parent, const TFileDialogRequest& request, QString& file) override {
        // A dialog object is used instead of the static save call because the default suffix and
        // the proposed name need setters.
        QFileDialog dialog(parent, request.Title, request.Folder, request.Filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        if (!request.DefaultSuffix.isEmpty())
            dialog.setDefaultSuffix(request.DefaultSuffix);
        if (!request.FileName.isEmpty())
            dialog.selectFile(request.FileName);
        // An accepted dialog is also checked for an empty selection, so constFirst below never
        // runs on an empty list.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return false;
        file = dialog.selectedFiles().constFirst();
        return true;
    }

    bool ExistingFolder(QWidget* parent, const TFileDialogRequest& request, QString& folder) override {
        // An empty path means the user cancelled.
        const QString chosen = QFileDialog::getExistingDirectory(parent, request.Title, request.Folder);
        if (chosen.isEmpty())
            return false;
        folder = chosen;
        return true;
    }

    bool ChooseColor(QWidget* parent, const TColorDialogRequest& request, QColor& color) override {
        // The dialog is a top-level window of its own: a stay-on-top caller must not hide it.
        const QColor chosen = QColorDialog::getColor(request.Color, parent, request.Title);
        // getColor returns an invalid colour on cancel; a valid one is always a choice.
        if (!chosen.isValid())
            return false;
        color = chosen;
        return true;
    }

    bool ChooseFont(QWidget* parent, const TFontDialogRequest& request, QFont& font) override {
        bool ok = false;
        // On cancel ok stays false and chosen holds only the initial font, so the out value must
        // not take it.
        const QFont chosen = QFontDialog::getFont(&ok, request.Font, parent, request.Title);
        if (!ok)
            return false;
        font = chosen;
        return true;
    }
};

// Not owned; null means the Qt service.
TDialogService* installed = nullptr;

} // namespace

TDialogService& DialogService() {
    // Created on first use and kept for the program's lifetime, so the returned reference never
    // dangles.
    static TQtDialogService qtDialogs;
    return installed ? *installed : qtDialogs;
}

TDialogService* SetDialogService(TDialogService* service) {
    TDialogService* previous = installed;
    installed = service;
    return previous;
}

QVariant TScriptedDialogService::take(TKind kind) {
    // A mismatched front answer stays queued, so a later call of its own kind still receives it;
    // only the kind asked for is logged.
    if (answers_.isEmpty() || answers_.constFirst().Kind != kind) {
        Unexpected.append(kind);
        return {};
    }
    return answers_.takeFirst().Value;
}

bool TScriptedDialogService::OpenFileNames(QWidget*, const TFileDialogRequest& request, QStringList& files) {
    // The request is logged before the answer is taken, so even an unscripted dialog shows up in
    // FileRequests.
    FileRequests.append(request);
    const QVariant answer = take(TKind::OpenFiles);
    if (!answer.isValid())
        return false;
    // A scripted empty list is still a valid answer and returns true, unlike the Qt service, which
    // treats an empty list as cancel.
    files = answer.toStringList();
    return true;
}

bool TScriptedDialogService::SaveFileName(QWidget*, const TFileDialogRequest& request, QString& file) {
    FileRequests.append(request);
    const QVariant answer = take(TKind::SaveFile);
    if (!answer.isValid())
        return false;
    file = answer.toString();
    return true;
}

bool TScriptedDialogService::ExistingFolder(QWidget*, const TFileDialogRequest& request, QString& folder) {
    FileRequests.append(request);
    const QVariant answer = take(TKind::Folder);
    if (!answer.isValid())
        return false;
    folder = answer.toString();
    return true;
}

bool TScriptedDialogService::ChooseColor(QWidget*, const TColorDialogRequest& request, QColor& color) {
    ColorRequests.append(request);
    const QVariant answer = take(TKind::Color);
    if (!answer.isValid())
        return false;
    color = answer.value<QColor>();
    return true;
}

bool TScriptedDialogService::ChooseFont(QWidget*, const TFontDialogRequest& request, QFont& font) {
    FontRequests.append(request);
    const QVariant answer = take(TKind::Font);
    if (!answer.isValid())
        return false;
    font = answer.value<QFont>();
    return true;
}
