// Fuzzes the show-file reader. Every input must either load or fail with a message for the
// user; nothing may crash, hang or allocate beyond what the input could hold (the sanitizers
// and libFuzzer's limits watch that). What loads must also save, and a show saved on the screen
// it was made for must load and save again to the very same bytes.

#include "model/ImageList.h"
#include "model/SlideShow.h"
#include "showfile/ShowFile.h"

#include <cstdint>
#include <cstdlib>

namespace {

const TShowScreen kScreen{QSize(1024, 768), 96, 96};
const QString kFileName = QStringLiteral("/fuzz/show.sho");

QByteArray loadAndSave(TParsedShow& parsed) {
    TImageList thumbnails;
    TSlideShow show(nullptr, &thumbnails);
    InstallParsedShow(parsed, show, kFileName);
    return ShowFileBytes(show, parsed.Portable, kScreen);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    TParsedShow parsed;
    const TShowFileResult result = ParseShowFile(bytes, kFileName, kScreen, parsed);
    if (!result.Ok()) {
        if (result.Text.isEmpty() || !parsed.Slides.empty())
            std::abort();
        return 0;
    }
    // A show made for another screen is rescaled on loading; only one made for this screen
    // must come back unchanged.
    const bool sameScreen = parsed.DesignSize == kScreen.Size;
    const QByteArray saved = loadAndSave(parsed);
    TParsedShow again;
    if (!ParseShowFile(saved, kFileName, kScreen, again).Ok())
        std::abort();
    if (sameScreen && loadAndSave(again) != saved)
        std::abort();
    return 0;
}
