/*
 * Builds the texts and the file choice for a writer list's disc-image item: an address starting
 * with "stdio:" names an image file, ImageItemText shows it, and ChooseImageFile repeats the save
 * dialog until the caller's refusal accepts an absolute image address or the user cancels.
 */
#include "distribution/WriterChoice.h"

#include "base/MessageService.h"
#include "distribution/CDWrite.h"
#include "widgets/DialogService.h"

#include <QFileInfo>

namespace WriterChoice {

namespace {

const QString kImagePrefix = QStringLiteral("stdio:");

} // namespace

QString ImageFileItem() {
    return QStringLiteral("Disc image file\u2026");
}

bool IsImageAddress(const QString& address) {
    return address.startsWith(kImagePrefix);
}

QString ImageItemText(const QString& address, bool videoCd) {
    // The prefix is cut before the path is made absolute, so a relative path resolves against the
    // current folder.
    const QString path = QFileInfo(address.mid(kImagePrefix.size())).absoluteFilePath();
    if (!videoCd)
        return QStringLiteral("Disc image %1").arg(path);
    const TCDWrite::TVideoCdImage image = TCDWrite::VideoCdImageFiles(path);
    return QStringLiteral("Video CD image %1 and %2").arg(image.Track, QFileInfo(image.Cue).fileName());
}

QString ChooseImageFile(QWidget* parent, const QString& current, const QString& suggested,
                        const std::function<QString(const QString& address)>& refusal) {
    TFileDialogRequest request;
    request.Title = QStringLiteral("Disc Image File");
    request.Filter = QStringLiteral("Disc Images (*.iso);;All Files (*)");
    request.DefaultSuffix = QStringLiteral("iso");
    // A current image address opens the dialog on its own file; a drive address falls back to the
    // suggested name.
    request.FileName = IsImageAddress(current) ? current.mid(kImagePrefix.size()) : suggested;
    request.Folder = QFileInfo(request.FileName).absolutePath();
    // The image file passes the write gate's checks, as every burn's target does.
    for (;;) {
        QString file;
        // Cancel, or an empty name, ends the loop with an empty address.
        if (!DialogService().SaveFileName(parent, request, file) || file.isEmpty())
            return QString();
        const QString address = kImagePrefix + QFileInfo(file).absoluteFilePath();
        const QString refused = refusal ? refusal(address) : QString();
        if (refused.isEmpty())
            return address;
        ErrorBox(QStringLiteral("Error"), refused);
        // After a refusal the dialog reopens on the refused file and its folder.
        request.FileName = file;
        request.Folder = QFileInfo(file).absolutePath();
    }
}

} // namespace WriterChoice
