// The burn steps lvtool's burn and compilation commands share.

#include "BurnTool.h"

#include "CommandStop.h"
#include "LvTool.h"

#include "distribution/CDWrite.h"
#include "platform/FileOps.h"
#include "platform/SaveFile.h"
#include "platform/Settings.h"

#include <QFile>
#include <QFileInfo>

namespace {

// The image file a drive address names ("stdio:PATH"); empty for a device.
QString imageFileOf(const QString& address) {
    // Takes the path after the six-character prefix and makes it absolute against the working
    // folder, so the folder checks compare absolute paths: "stdio:out/d.iso" gives
    // "<cwd>/out/d.iso", while a device such as "/dev/sr0" gives an empty string.
    return address.startsWith(QLatin1String("stdio:")) ? QFileInfo(address.mid(6)).absoluteFilePath()
                                                       : QString();
}

} // namespace

QString BurnDriveAddress(const TBurnToolOptions& options) {
    // Without --drive, the settings' stored address is checked, which is the same address the burn
    // falls back to.
    return options.Drive.isEmpty() ? TCDWrite::StoredDriveAddress(TSettings()) : options.Drive;
}

QString BurnTargetRefusal(const TBurnToolOptions& options, const QStringList& burned, const QStringList& keep,
                          const QString& kept) {
    const QString image = imageFileOf(BurnDriveAddress(options));
    // A device address has no image file, so there is nothing to refuse.
    if (image.isEmpty())
        return QString();
    // The burned folders are checked before the general write gate, so this refusal names the
    // folder the image lies in.
    for (const QString& folder : burned)
        if (IsInFolder(image, folder))
            return QStringLiteral("%1 lies in the folder being burned, %2, and cannot be written there.")
                .arg(image, folder);
    // An empty kept uses the two-argument writeTargetRefusal, so keep is then described by that
    // function alone.
    return kept.isEmpty() ? writeTargetRefusal(image, keep) : writeTargetRefusal(image, keep, kept);
}

// Options may come anywhere and the other arguments keep their order. An option's value is taken
// as is, even if it starts with "--": "--label --test" gives Label "--test". On false, options may
// already be partly filled.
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
                options.LabelGiven = true;
            } else {
                bool ok = false;
                options.Mode = value.toInt(&ok);
                // "--mode 3" or "--mode x" fails here, although Mode has already been assigned.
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

bool BurnFolder(const QString& folder, const TBurnToolOptions& options, TCommandStop& stop) {
    // A signal that came before this step means the burner is never started.
    if (stop.Received())
        return false;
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
    const QString image = imageFileOf(writer->DriveAddress());
    // Whether the image existed is noted before burning, so a cancelled burn removes only a file
    // that it created itself.
    const bool imageExisted = !image.isEmpty() && QFileInfo::exists(image);
    // The hook is cleared right after the burn, before writer is destroyed, so a later signal
    // cannot reach a destroyed writer.
    stop.Stop = [&writer] { writer->Burner().Cancel(); };
    // The signal is checked again, so one that came during the disc check skips the burn.
    const bool burned = !stop.Received() && writer->BurnDataDisc(folder, nullptr, nullptr, options.Label,
                                                                 options.Mode, options.Test);
    stop.Stop = nullptr;
    writer->ShutdownBurner();
    if (!burned && stop.Received() && !image.isEmpty() && !imageExisted)
        QFile::remove(image);
    return burned;
}
