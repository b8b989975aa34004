/*
 * Prints the transition catalogue as tab-separated rows on standard output.
 */
#include "LvTool.h"

#include "model/TransitionUnit.h"

namespace {

// One line per catalogue row: number, name, type, style, sub-style, flag word.
const LvToolCommand catalogueCommand("catalogue", "catalogue", [](const QStringList& args) {
    // Any argument is a usage error, which exits with 2.
    if (!args.isEmpty()) {
        lvErr() << "catalogue takes no arguments\n";
        return 2;
    }
    for (int row = 0; row < TransitionRowCount; ++row) {
        const TTransitionElement& e = TransitionCatalogue[row];
        // For example, Flags 26 is padded to "001a", upper-cased to "001A" and then prefixed,
        // giving "0x001A" with a lower-case x.
        lvOut() << row << '\t' << QString::fromLatin1(e.Name) << '\t' << TransitionTypeName(e.Type) << '\t'
                << e.Style << '\t' << e.SubStyle << '\t'
                << QStringLiteral("0x") + QStringLiteral("%1").arg(e.Flags, 4, 16, QLatin1Char('0')).toUpper()
                << '\n';
    }
    return 0;
});

} // namespace
