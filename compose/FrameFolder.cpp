#include "compose/FrameFolder.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QRegularExpression>

namespace {

const QRegularExpression& frameNames() {
    static const QRegularExpression names(QStringLiteral("^frame-.*\\.png$"));
    return names;
}

} // namespace

TFrameFolder::TFrameFolder(const QString& folder, const QStringList& inputs)
    : folder_(QFileInfo(folder).absoluteFilePath()) {
    gate_.Keep(inputs, QStringLiteral("one of the files it is made from"));
    gate_.WriteMatching(folder_, frameNames());
    gate_.Write(QDir(folder_).filePath(QStringLiteral("frames.tsv")));
}

QString TFrameFolder::Check() {
    // A missing folder is made first (nothing in it can be an input); the gate takes it away
    // again when the frames are not written.
    QString reason;
    if (!QFileInfo::exists(folder_) && !QFileInfo(folder_).isSymLink() && !gate_.MakeFolder(folder_, reason))
        return QStringLiteral("cannot make the folder %1: %2").arg(folder_, reason);
    return gate_.Check();
}

QString TFrameFolder::FramePath(int n) const {
    return QDir(folder_).filePath(QStringLiteral("frame-%1.png").arg(n, 4, 10, QLatin1Char('0')));
}

bool TFrameFolder::Add(const QImage& frame, QString& error) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "PNG");
    if (!writer.write(frame)) {
        error = writer.errorString();
        return false;
    }
    return gate_.StageBytes(FramePath(++frames_), bytes, error);
}

bool TFrameFolder::Finish(const QByteArray& table, QString& error) {
    if (!gate_.StageBytes(QDir(folder_).filePath(QStringLiteral("frames.tsv")), table, error))
        return false;
    // Frames of an earlier run would stand beside the new ones and be taken for them.
    const QDir dir(folder_);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (frameNames().match(name).hasMatch()) {
            bool numbered = false;
            const int n = name.mid(6, name.size() - 10).toInt(&numbered);
            if (!numbered || n < 1 || n > frames_ || name != QFileInfo(FramePath(n)).fileName())
                gate_.RemoveAtCommit(dir.filePath(name));
        }
    return gate_.CommitAll(error);
}
