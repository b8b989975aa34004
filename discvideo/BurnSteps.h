#pragma once

// The steps of a burn and the text of a failed one, shared by every kind of burn (data discs,
// Video CDs, DVD-Video).
//
// A burn is a run of steps, each of which may fail with a TBurnFailure; the first failure ends
// the run. Its text is the step's prefix, then ", exception ", the failure's code, ", status ",
// the system's error number and ", text " with the failure's text (at most 1024 characters) in
// double quotes. The code is told as its number and its text ("17 Operation could not be
// performed"), or as its number alone for the burns that tell it so (DVD-Video).
//
// A failed run is told in an error box ("Error"): with the failure's text, or, for burns that
// keep the details in their status line, with "Error" alone while the status sink gets the text.
//
// GUI thread (the box goes through the message service).

#include "discvideo/DiscBurner.h"

#include <QString>

#include <functional>

// "n text": the code's number and 127, a blank and the burning SDK's text for that number.
QString BurnCodeText(int code);

enum class TBurnCodeStyle { NumberAndText, Number };

// The text of a step that failed, as the header says.
QString BurnFailureText(const QString& prefix, const TBurnFailure& failure,
                        TBurnCodeStyle style = TBurnCodeStyle::NumberAndText);

class TBurnSteps {
public:
    using TStatusSink = std::function<void(const QString&)>;

    // detail empty: a failure's text goes into the error box; else detail gets it and the box says
    // "Error". style: how the code appears in the text.
    explicit TBurnSteps(TBurnCodeStyle style = TBurnCodeStyle::NumberAndText, TStatusSink detail = {});

    // Runs steps; true when they ran to their end, false (the failure told) when one failed.
    bool Run(const std::function<void()>& steps) const;

    // Within Run: ends the run unless ok, with the text of failure under prefix.
    void Require(bool ok, const char* prefix, const TBurnFailure& failure) const;
    // Within Run: ends the run with text as the failure's whole text.
    [[noreturn]] void Fail(const QString& text) const;

private:
    struct TFailed {
        QString Text;
    };

    TBurnCodeStyle style_;
    TStatusSink detail_;
};
