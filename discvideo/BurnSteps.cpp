// The steps of a burn and the text of a failed one.

#include "discvideo/BurnSteps.h"

#include "base/MessageService.h"

#include <array>

namespace {

// The burning SDK's texts of its exception numbers; the index is the number and 127.
constexpr std::array<const char*, 23> kCodeTexts{
    "Successful operation",
    "Undefined-contact support",
    "Invalid input parameter",
    "Current object state invalid for desired operation",
    "Memory allocation failed",
    "System call failed",
    "SCSI transport internal error",
    "SCSI device is busy",
    "SCSI CDB delivery failed",
    "SCSI device of this type is not supported",
    "Undefined error",
    "Buffer underrun",
    "Exception was not allocated",
    "Access to feature denied",
    "Undefined error",
    "File path is too long",
    "Feature not yet available",
    "Operation could not be performed",
    "File is too big for requested operation",
    "Feature not yet available",
    "Passed range is not valid",
    "Undefined error", // 21 has no row of its own
    "Unsupported audio format used as either input or output",
};

} // namespace

// The code's low seven bits pick the row: 17 gives "17 Operation could not be performed", and 200
// gives 200 & 127 = 72, past the 23 rows, so "72 Undefined error".
QString BurnCodeText(int code) {
    const int index = code & 127;
    const char* text = index < int(kCodeTexts.size()) ? kCodeTexts[index] : "Undefined error";
    return QString::number(index) + QLatin1Char(' ') + QLatin1String(text);
}

// The chained args fill %1, %2 and %3 in order. Only the failure's text is cut, to its first 1024
// characters; the prefix and the code's text are kept whole.
QString BurnFailureText(const QString& prefix, const TBurnFailure& failure, TBurnCodeStyle style) {
    const int code = static_cast<int>(failure.Code);
    return prefix + QStringLiteral(", exception %1, status %2, text \"%3\"")
                        .arg(style == TBurnCodeStyle::Number ? QString::number(code) : BurnCodeText(code))
                        .arg(failure.SystemError)
                        .arg(failure.Text.left(1024));
}

TBurnSteps::TBurnSteps(TBurnCodeStyle style, TStatusSink detail)
    : style_(style), detail_(std::move(detail)) {}

// Only TFailed, thrown by Require and Fail, ends a run here; any other exception passes on to the
// caller. A failure is told once: either in the box, or in the sink while the box says "Error".
bool TBurnSteps::Run(const std::function<void()>& steps) const {
    try {
        steps();
        return true;
    } catch (const TFailed& failed) {
        if (detail_) {
            detail_(failed.Text);
            ErrorBox(QStringLiteral("Error"), QStringLiteral("Error"));
        } else {
            ErrorBox(QStringLiteral("Error"), failed.Text);
        }
        return false;
    }
}

// The throw is caught by Run alone, so this must be called from within the steps given to Run.
void TBurnSteps::Require(bool ok, const char* prefix, const TBurnFailure& failure) const {
    if (!ok)
        throw TFailed{BurnFailureText(QString::fromUtf8(prefix), failure, style_)};
}

// The text goes out as given, with no prefix, code or status added.
void TBurnSteps::Fail(const QString& text) const {
    throw TFailed{text};
}
