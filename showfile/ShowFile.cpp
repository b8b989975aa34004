/*
 * Supplies the screen a show is measured against, from the primary screen when a GUI application
 * runs. It converts between pixels and twips at that screen's resolution, with halves rounded to
 * even. It also chooses the title of a result's message box and maps each readable version string
 * to its feature mask. TParsedShow's constructor, destructor and moves are defined here, where its
 * owned types are complete.
 */
#include "showfile/ShowFile.h"

#include "base/AsmTrunc.h"
#include "model/Slide.h"
#include "model/StyleSheet.h"

#include <QGuiApplication>
#include <QScreen>

#include <array>
#include <cstring>

TShowScreen TShowScreen::Current() {
    TShowScreen screen;
    // The primary screen is asked for only under a QGuiApplication; otherwise, or with no primary
    // screen, the defaults stay.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        if (const QScreen* primary = QGuiApplication::primaryScreen()) {
            screen.Size = primary->size();
            screen.DpiX = primary->logicalDotsPerInchX();
            screen.DpiY = primary->logicalDotsPerInchY();
        }
    return screen;
}

namespace {

constexpr long double kTwipsPerInch = 1440;

// A resolution that cannot convert (0, negative, not a number) counts as the usual 96.
long double usableDpi(double dpi) {
    // Values of 1e6 or more are refused as well.
    return dpi > 0 && dpi < 1e6 ? static_cast<long double>(dpi) : 96.0L;
}

} // namespace

std::int32_t PixelsToTwipsX(std::int64_t pixels, const TShowScreen& screen) {
    // For example, 100 pixels at 120 dpi give 100 × 1440 / 120 = 1200 twips.
    return roundHalfEven32(static_cast<long double>(pixels) * kTwipsPerInch / usableDpi(screen.DpiX));
}

std::int32_t PixelsToTwipsY(std::int64_t pixels, const TShowScreen& screen) {
    // For example, 48 pixels at 96 dpi give -720 twips.
    return roundHalfEven32(-static_cast<long double>(pixels) * kTwipsPerInch / usableDpi(screen.DpiY));
}

std::int32_t TwipsToPixelsX(std::int64_t twips, const TShowScreen& screen) {
    // For example, 1440 twips at 96 dpi give 96 pixels, and 7 twips give 0.47, which rounds to 0.
    return roundHalfEven32(static_cast<long double>(twips) * usableDpi(screen.DpiX) / kTwipsPerInch);
}

std::int32_t TwipsToPixelsY(std::int64_t twips, const TShowScreen& screen) {
    return roundHalfEven32(-static_cast<long double>(twips) * usableDpi(screen.DpiY) / kTwipsPerInch);
}

QString TShowFileResult::Caption() const {
    // Only Missing and NotAShowFile have their own titles; every other status, Ok included, gives
    // "Error".
    switch (Status) {
    case TShowFileStatus::Missing:
        return QStringLiteral("Missing File");
    case TShowFileStatus::NotAShowFile:
        return QStringLiteral("Lumenvale");
    default:
        return QStringLiteral("Error");
    }
}

namespace {

// Each later version's mask holds all the bits of the one before it plus the next lower bit, from
// 0x800 up to 0xFFF.
struct TVersionEntry {
    const char* Text;
    std::uint16_t Mask;
};

// Every version this program reads, oldest first, with the parts its files hold.
constexpr std::array<TVersionEntry, 12> kVersions{{
    {"Orvanel Slideshow 2.0", 0x800},
    {"Orvanel Slideshow 3.0", 0xC00},
    {"Lumenvale 4.0", 0xE00},
    {"Lumenvale 5.0", 0xF00},
    {"Lumenvale 5.2", 0xF80},
    {"Lumenvale 6.0", 0xFC0},
    {"Lumenvale 7.0", 0xFE0},
    {"Lumenvale 8.0", 0xFF0},
    {"Lumenvale 8.1", 0xFF8},
    {"Lumenvale 8.2", 0xFFC},
    {"Lumenvale 8.3", 0xFFE},
    {"Lumenvale 8.4", 0xFFF},
}};

} // namespace

// The match is exact, byte for byte: "Lumenvale 8.4" gives 0xFFF, and a string with trailing
// spaces or other case gives 0.
std::uint16_t ShowFileMask(const QByteArray& version) {
    for (const TVersionEntry& v : kVersions)
        if (version == QByteArray(v.Text))
            return v.Mask;
    return 0;
}

// A default-made parsed show always owns an empty style sheet; one moved from holds none.
TParsedShow::TParsedShow() : StyleSheet(std::make_unique<TStyleSheet>()) {}
TParsedShow::~TParsedShow() = default;
TParsedShow::TParsedShow(TParsedShow&&) noexcept = default;
TParsedShow& TParsedShow::operator=(TParsedShow&&) noexcept = default;
