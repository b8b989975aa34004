// Writing the fonts of a show's captions beside the gathered show, so that a player on another
// machine can install them for the run.

#include "distribution/GatherThread.h"

#include "base/MessageService.h"
#include "model/Slide.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"
#include "platform/Fonts.h"
#include "platform/RegularFile.h"
#include "platform/WriteGate.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <optional>

namespace {

// Embedding flags (fsType) that forbid embedding: the restricted-licence, bitmap-only and
// reserved bits. Installable, preview-and-print and editable fonts may travel with a show.
constexpr std::uint16_t kNoEmbeddingMask = 0xFA0;

// Larger than any font file (the largest CJK fonts are some tens of megabytes).
constexpr std::int64_t kMaxFontFileBytes = std::int64_t{256} << 20;

void addName(QStringList& names, const QString& name) {
    if (!name.isEmpty() && !names.contains(name, Qt::CaseInsensitive))
        names << name;
}

// The faces the show's captions are drawn in, sorted, each once.
QStringList captionFontNames(const TSlideShow& show) {
    QStringList names;
    const TSlideList& slides = show.Slides();
    for (int i = 0; i < slides.Count(); ++i) {
        TSlide shown;
        shown.ApplyStyleSheet(*slides.Slide(i), show.StyleSheet, false);
        for (const auto& caption : shown.Captions)
            if (caption->Visible)
                addName(names, caption->Font.Name);
    }
    for (const TSlideCaption& preset : show.StyleSheet.PresetCaptions)
        if (preset.Visible && !preset.DisplayText().isEmpty())
            addName(names, preset.Font.Name);
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    return names;
}

// The file of a TrueType face whose licence lets it travel with the show; nothing otherwise.
std::optional<TFontFaceInfo> embeddableTrueTypeFace(const QString& name) {
    auto face = findFontFace(name);
    if (!face || face->format != QLatin1String("TrueType"))
        return std::nullopt;
    const auto flags = fontEmbeddingFlags(face->file, face->index);
    if (!flags || (*flags & kNoEmbeddingMask) != 0)
        return std::nullopt;
    return face;
}

// The face name as a file name: a name from a show file must not reach another folder.
QString fontFileName(QString name) {
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    name.replace(QLatin1Char('\\'), QLatin1Char('_'));
    return name + QStringLiteral(".ttf");
}

void showMessage(const QString& text) {
    MessageDlg(QCoreApplication::applicationName(), text, mtCustom, {mbOK});
}

} // namespace

QStringList ExportCaptionFonts(const TSlideShow& Show, const QString& Folder, TWriteGate* Gate) {
    const QString folder = Folder.endsWith(QLatin1Char('/')) ? Folder : Folder + QLatin1Char('/');
    QStringList written;
    for (const QString& name : captionFontNames(Show)) {
        const auto face = embeddableTrueTypeFace(name);
        if (!face)
            continue;
        QByteArray data;
        QString why;
        if (readRegularFile(face->file, kMaxFontFileBytes, data, why) && data.isEmpty())
            why = QStringLiteral("the file is empty");
        if (data.isEmpty()) {
            ErrorBox(QStringLiteral("Error"), QStringLiteral("Unable to create a font file for font ") +
                                                  name + QStringLiteral(" because: ") + why);
            continue;
        }
        const QString path = folder + fontFileName(name);
        QString error;
        bool saved = false;
        if (Gate) {
            saved = Gate->StageBytes(path, data, error, TLastLink::Replace);
        } else {
            if (QFileInfo(path).isSymLink())
                QFile::remove(path); // replaced, never written through
            saved = saveFileReplacing(path, data, &error);
        }
        if (!saved) {
            showMessage(QStringLiteral("Cannot create file \"%1\". %2").arg(path, error));
            continue;
        }
        written << path;
    }
    return written;
}
