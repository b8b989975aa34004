/*
 * Reads and writes typed values in two INI files: a user file and a system file, chosen by
 * TRegRoot. Each call opens its own QSettings on the chosen file; LocalMachine values sit under a
 * fixed group inside the system file. Each value is stored as text, and bools and integers are
 * parsed back from that text with a default for anything unreadable. Binary values are stored as
 * QByteArray, and only that type is returned for them.
 */
#include "platform/Settings.h"

#include <QFileInfo>

#include <optional>

namespace {

const QString kOrganisation = QStringLiteral("Greyfennel");
const QString kApplication = QStringLiteral("Lumenvale");
// The group that LocalMachine reads and writes are kept under within the system file.
const QString kMachineKey = QStringLiteral("Software/Greyfennel/Lumenvale");

QString defaultFile(QSettings::Scope scope) {
    return QSettings(QSettings::IniFormat, scope, kOrganisation, kApplication).fileName();
}

// Sections may be written with backslashes, as registry key paths are.
QString keyOf(const QString& section, const QString& name) {
    QString key = section;
    key.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (key.startsWith(QLatin1Char('/')))
        key.remove(0, 1);
    while (key.endsWith(QLatin1Char('/')))
        key.chop(1);
    return key.isEmpty() ? name : key + QLatin1Char('/') + name;
}

// Leading and trailing blanks are ignored and the base is 10: " 12 " gives 12, while "1.5", "0x10"
// or an empty text gives nothing.
std::optional<int> parseInteger(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}

} // namespace

// The default files are the ones QSettings itself would use for the user and system scopes in INI
// format.
TSettings::TSettings() : TSettings(defaultFile(QSettings::UserScope), defaultFile(QSettings::SystemScope)) {}

TSettings::TSettings(QString userFile, QString systemFile)
    : userFile_(std::move(userFile)), systemFile_(std::move(systemFile)) {}

QString TSettings::FileName(TRegRoot root) const {
    return root == TRegRoot::CurrentUser ? userFile_ : systemFile_;
}

std::unique_ptr<QSettings> TSettings::OpenSettingsKey(TRegRoot root) const {
    auto settings = std::make_unique<QSettings>(FileName(root), QSettings::IniFormat);
    if (root == TRegRoot::LocalMachine)
        settings->beginGroup(kMachineKey);
    return settings;
}

std::optional<QString> TSettings::readText(const QString& section, const QString& name, TRegRoot root) const {
    // A missing file gives no value without opening it, so the caller's default is used.
    if (!QFileInfo::exists(FileName(root)))
        return std::nullopt;
    const auto settings = OpenSettingsKey(root);
    if (settings->status() != QSettings::NoError)
        return std::nullopt;
    const QVariant value = settings->value(keyOf(section, name));
    if (!value.isValid())
        return std::nullopt;
    // A hand-edited value with a comma reads back as a list: take it as the text it was.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

bool TSettings::writeText(const QString& section, const QString& name, const QString& value, TRegRoot root) {
    return writeValue(section, name, value, root);
}

bool TSettings::writeValue(const QString& section, const QString& name, const QVariant& value,
                           TRegRoot root) {
    const auto settings = OpenSettingsKey(root);
    // A file that cannot be parsed or written gives false before anything is set.
    if (settings->status() != QSettings::NoError || !settings->isWritable())
        return false;
    settings->setValue(keyOf(section, name), value);
    // sync writes the file now, so the status after it tells whether the value reached the disc.
    settings->sync();
    return settings->status() == QSettings::NoError;
}

bool TSettings::RegReadBool(const QString& section, const QString& name, bool defaultValue,
                            TRegRoot root) const {
    const auto text = readText(section, name, root);
    const auto value = text ? parseInteger(*text) : std::nullopt;
    // "2" or "-1" reads as true and "0" as false; "yes" or a missing value gives defaultValue.
    return value ? *value != 0 : defaultValue;
}

QString TSettings::RegReadString(const QString& section, const QString& name, const QString& defaultValue,
                                 TRegRoot root) const {
    return readText(section, name, root).value_or(defaultValue);
}

int TSettings::RegReadInteger(const QString& section, const QString& name, int defaultValue,
                              TRegRoot root) const {
    const auto text = readText(section, name, root);
    const auto value = text ? parseInteger(*text) : std::nullopt;
    return value.value_or(defaultValue);
}

bool TSettings::RegWriteBool(const QString& section, const QString& name, bool value, TRegRoot root) {
    return writeText(section, name, value ? QStringLiteral("1") : QStringLiteral("0"), root);
}

bool TSettings::RegWriteString(const QString& section, const QString& name, const QString& value,
                               TRegRoot root) {
    return writeText(section, name, value, root);
}

bool TSettings::RegWriteInteger(const QString& section, const QString& name, int value, TRegRoot root) {
    return writeText(section, name, QString::number(value), root);
}

std::optional<QByteArray> TSettings::RegReadBinary(const QString& section, const QString& name,
                                                   TRegRoot root) const {
    if (!QFileInfo::exists(FileName(root)))
        return std::nullopt;
    const auto settings = OpenSettingsKey(root);
    const QVariant value = settings->value(keyOf(section, name));
    // A value stored as text is not taken as binary and gives no value.
    if (settings->status() != QSettings::NoError || value.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return value.toByteArray();
}

bool TSettings::RegWriteBinary(const QString& section, const QString& name, const QByteArray& value,
                               TRegRoot root) {
    return writeValue(section, name, value, root);
}
