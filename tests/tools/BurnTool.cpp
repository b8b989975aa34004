// The burn steps lvtool's burn and compilation commands share.

#include "BurnTool.h"

#include "LvTool.h"

#include "distribution/CDWrite.h"

// Walks args once. --drive, --label and --mode each take the next argument as their value, even
// one starting with "--", and a repeat overrides the earlier value. A missing value, a mode that
// is not a number in 0..2, or any other "--" word returns false with options partly filled. Other
// words go to rest in their order.
bool ParseBurnToolOptions(const QStringList& args, TBurnToolOptions& options, QStringList& rest) {
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == QLatin1String("--test")) {
            options.Test = true;
        } else if (arg == QLatin1String("--drive") || arg == QLatin1String("--label") ||
                   arg == QLatin1String("--mode")) {
            if (!hasValue)
                return false;
            const QString value = args[++i];
            if (arg == QLatin1String("--drive")) {
                options.Drive = value;
            } else if (arg == QLatin1String("--label")) {
                options.Label = value;
                // LabelGiven tells an explicitly empty label apart from no label at all.
                options.LabelGiven = true;
            } else {
                bool ok = false;
                options.Mode = value.toInt(&ok);
                if (!ok || options.Mode < 0 || options.Mode > 2)
                    return false;
            }
        } else if (arg.startsWith(QLatin1String("--"))) {
            return false;
        } else {
            rest.append(arg);
        }
    }
    return true;
}

// An empty Drive takes the writer from the settings, else from the named drive. The steps run in
// the order start, find, check, burn, each ending the run on failure. ShutdownBurner follows only
// a burn that was attempted, and only the burn's result is returned.
bool BurnFolder(const QString& folder, const TBurnToolOptions& options) {
    const std::unique_ptr<TCDWrite> writer =
        options.Drive.isEmpty() ? TCDWrite::FromSettings()
                                : std::make_unique<TCDWrite>(MakeLibDiscBurner(options.Drive));
    if (!writer->StartBurner()) {
        lvErr() << "lvtool: the burning library did not start\n";
        return false;
    }
    if (!writer->FindBurnerDevice(nullptr, nullptr, false)) {
        lvErr() << "lvtool: no suitable writer: "
                << writer->LastStatus().replace(QLatin1Char('\r'), QLatin1Char('\n')) << "\n";
        return false;
    }
    if (!writer->CheckDiscForBurn(options.Test))
        return false;
    const bool burned =
        writer->BurnDataDisc(folder, nullptr, nullptr, options.Label, options.Mode, options.Test);
    writer->ShutdownBurner();
    return burned;
}
