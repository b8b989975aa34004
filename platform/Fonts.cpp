#include "platform/Fonts.h"

#include "platform/RegularFile.h"

#include <QFile>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <memory>
#include <mutex>

namespace {

struct PatternFree {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using Pattern = std::unique_ptr<FcPattern, PatternFree>;

QString fromFc(const FcChar8* text) {
    return QString::fromUtf8(reinterpret_cast<const char*>(text));
}

// The families a request for a family may be answered with: the name itself and the families the
// configuration binds to it strongly (metric aliases). Weakly bound families are fallbacks.
QStringList acceptedFamilies(FcPattern* substituted, const QString& asked) {
    QStringList names{asked};
    FcValue value;
    FcValueBinding binding = FcValueBindingWeak;
    for (int i = 0; FcPatternGetWithBinding(substituted, FC_FAMILY, i, &value, &binding) == FcResultMatch;
         ++i) {
        if (value.type == FcTypeString && binding != FcValueBindingWeak)
            names.append(fromFc(value.u.s));
    }
    return names;
}

bool familyOfFaceIsAccepted(FcPattern* face, const QStringList& accepted) {
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(face, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
        if (accepted.contains(fromFc(name), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace

bool installFontAliases() {
    // Shows name the old system fonts; Debian's configuration binds Arial and Times New Roman to
    // their Liberation clones but has nothing for "MS Sans Serif", which then falls back weakly to
    // whatever font is first. Bind it like the others, for this process only.
    static const char kAliases[] = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <alias binding="same">
    <family>MS Sans Serif</family>
    <accept><family>Liberation Sans</family></accept>
  </alias>
</fontconfig>
)";
    static std::once_flag once;
    static bool installed = false;
    std::call_once(once, [] {
        installed = FcInit() && FcConfigParseAndLoadFromMemory(FcConfigGetCurrent(),
                                                               reinterpret_cast<const FcChar8*>(kAliases),
                                                               FcTrue) != FcFalse;
    });
    return installed;
}

std::optional<TFontFaceInfo> findFontFace(const QString& family) {
    if (family.trimmed().isEmpty() || !FcInit())
        return std::nullopt;
    installFontAliases();
    const QByteArray name = family.toUtf8();
    Pattern pattern(FcPatternCreate());
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.constData()));
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern.get(), FC_SLANT, FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());

    FcResult result = FcResultNoMatch;
    Pattern face(FcFontMatch(nullptr, pattern.get(), &result));
    if (!face || result != FcResultMatch)
        return std::nullopt;
    if (!familyOfFaceIsAccepted(face.get(), acceptedFamilies(pattern.get(), family)))
        return std::nullopt;

    TFontFaceInfo info;
    FcChar8* text = nullptr;
    if (FcPatternGetString(face.get(), FC_FAMILY, 0, &text) == FcResultMatch)
        info.family = fromFc(text);
    if (FcPatternGetString(face.get(), FC_FILE, 0, &text) == FcResultMatch)
        info.file = fromFc(text);
    if (FcPatternGetString(face.get(), FC_FONTFORMAT, 0, &text) == FcResultMatch)
        info.format = fromFc(text);
    FcBool scalable = FcFalse;
    if (FcPatternGetBool(face.get(), FC_SCALABLE, 0, &scalable) == FcResultMatch)
        info.scalable = scalable != FcFalse;
    int index = 0;
    if (FcPatternGetInteger(face.get(), FC_INDEX, 0, &index) == FcResultMatch)
        info.index = index & 0xFFFF; // the upper bits name a variation, not a face
    return info;
}

std::optional<std::uint16_t> fontEmbeddingFlags(const QString& file, int index) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return std::nullopt;
    std::optional<std::uint16_t> flags;
    FT_Face face = nullptr;
    const QByteArray path = QFile::encodeName(file);
    QString reason;
    // FreeType opens the name itself: refuse what is not a regular file (a FIFO would block).
    if (isReadableRegularFile(file, reason) && FT_New_Face(library, path.constData(), index, &face) == 0) {
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        if (os2 && os2->version != 0xFFFF) // FreeType marks a missing table with version 0xFFFF
            flags = static_cast<std::uint16_t>(os2->fsType);
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return flags;
}

bool addProcessFontFile(const QString& file) {
    QString reason;
    if (!isReadableRegularFile(file, reason) || !FcInit())
        return false;
    const QByteArray path = QFile::encodeName(file);
    return FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(path.constData())) != FcFalse;
}
