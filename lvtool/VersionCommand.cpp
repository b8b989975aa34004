/*
 * Registers a "version" command that ignores its arguments, prints the version text and exits 0.
 */
#include "LvTool.h"

namespace {

const LvToolCommand versionCommand("version", "version", [](const QStringList&) {
    lvOut() << LUMENVALE_VERSION_TEXT << "\n";
    return 0;
});

} // namespace
