/*
 * Moves section "quelm" of the settings file into a LoadedSettings and back again. LoadSettings
 * reads each key through IniFile, with the default ProgramSettings values as fallbacks, narrowing
 * the byte keys and range-checking EmailSecurity. SaveSettings gathers every key as text and hands
 * the list to one WriteValues call, so the file changes all at once or not at all.
 * RecordsFolderInMemory normalises the stored records folder, and PhonePortDevice picks the modem
 * device.
 */
#include "core/program_settings.h"

#include "core/ini_file.h"

namespace quelm {

QString RecordsFolderInMemory(const QString& stored) {
    if (stored.isEmpty())
        return stored;
    // Only the last character is looked at: "/srv/rec/" stays as it is, "D:\rec\" becomes
    // "D:\rec/" and "/srv/rec" becomes "/srv/rec/".
    if (stored.endsWith(QLatin1Char('/')))
        return stored;
    if (stored.endsWith(QLatin1Char('\\')))
        return stored.left(stored.size() - 1) + QLatin1Char('/');
    return stored + QLatin1Char('/');
}

QString PhonePortDevice(const ProgramSettings& settings) {
    // Trimming makes a value of only blanks count as unset, so the COM port decides.
    const QString device = settings.PhoneDevice.trimmed();
    if (!device.isEmpty())
        return device;
    if (settings.PhoneComPort == 0)
        return QString();
    // Port numbers count from 1 and ttyS devices from 0, so PhoneComPort 3 gives /dev/ttyS2.
    return QStringLiteral("/dev/ttyS%1").arg(settings.PhoneComPort - 1);
}

LoadedSettings LoadSettings(const IniFile& ini) {
    const QString s = QString::fromLatin1(kSettingsSection);
    const auto str = [&](const char* key, const QString& def) {
        return ini.ReadString(s, QString::fromLatin1(key), def);
    };
    const auto flag = [&](const char* key, bool def) {
        return ini.ReadBool(s, QString::fromLatin1(key), def);
    };
    const auto byte = [&](const char* key, std::uint8_t def) {
        // Only the low 8 bits survive: 256 reads as 0 and -1 reads as 255. The byte default goes
        // in as an int.
        return static_cast<std::uint8_t>(ini.ReadInteger(s, QString::fromLatin1(key), def) & 0xFF);
    };

    LoadedSettings out;
    ProgramSettings& p = out.Settings;
    // A default-constructed record supplies each key's fallback, so the defaults live only in the
    // field initialisers.
    const ProgramSettings d;
    p.savefolder = RecordsFolderInMemory(str("savefolder", d.savefolder));
    p.manual = flag("manual", d.manual);
    p.rtvideo = flag("rtvideo", d.rtvideo);
    // minvidlength and Skin have no field in the record; they go into the LoadedSettings beside
    // it.
    out.MinVidLength = ini.ReadInteger(s, QStringLiteral("minvidlength"), kDefaultMinVidLength);
    p.UseExtDets = flag("UseExtDets", d.UseExtDets);
    p.showalerts = flag("showalerts", d.showalerts);
    p.PlayWAV = flag("PlayWAV", d.PlayWAV);
    p.PlayWAVFileName = str("PlayWAVFileName", d.PlayWAVFileName);
    p.SendSMS = flag("SendSMS", d.SendSMS);
    p.PhoneComPort = byte("PhoneComPort", d.PhoneComPort);
    p.PhoneDevice = str("PhoneDevice", d.PhoneDevice);
    p.PhoneNumber = str("PhoneNumber", d.PhoneNumber);
    p.PhoneLang = byte("PhoneLang", d.PhoneLang);
    p.SMSText = str("SMSText", d.SMSText);
    p.SendEmail = flag("SendEmail", d.SendEmail);
    p.EmailTo = str("EmailTo", d.EmailTo);
    p.EmailServer = str("EmailServer", d.EmailServer);
    p.EmailPort = ini.ReadInteger(s, QStringLiteral("EmailPort"), d.EmailPort);
    p.EmailFrom = str("EmailFrom", d.EmailFrom);
    p.EmailUserName = str("EmailUserName", d.EmailUserName);
    p.EmailPass = str("EmailPass", d.EmailPass);
    {
        const int security = ini.ReadInteger(s, QStringLiteral("EmailSecurity"), d.EmailSecurity);
        p.EmailSecurity =
            security >= 0 && security <= 2 ? static_cast<std::uint8_t>(security) : d.EmailSecurity;
    }
    p.LangFile = str("LangFile", d.LangFile);
    p.UsePass = flag("UsePass", d.UsePass);
    p.Pass = str("Pass", d.Pass);
    out.Skin = str("Skin", QString::fromLatin1(kDefaultSkin));
    return out;
}

void SaveSettings(IniFile& ini, const LoadedSettings& settings) {
    const ProgramSettings& p = settings.Settings;
    QList<std::pair<QString, QString>> e;
    const auto str = [&](const char* key, const QString& value) {
        e.append({QString::fromLatin1(key), value});
    };
    const auto num = [&](const char* key, int value) { str(key, QString::number(value)); };
    // Booleans are written as "1" or "0", which ReadBool reads back as nonzero or zero.
    const auto flag = [&](const char* key, bool value) { num(key, value ? 1 : 0); };
    str("savefolder", p.savefolder);
    flag("manual", p.manual);
    flag("rtvideo", p.rtvideo);
    num("minvidlength", settings.MinVidLength);
    flag("UseExtDets", p.UseExtDets);
    flag("showalerts", p.showalerts);
    flag("PlayWAV", p.PlayWAV);
    str("PlayWAVFileName", p.PlayWAVFileName);
    flag("SendSMS", p.SendSMS);
    num("PhoneComPort", p.PhoneComPort);
    str("PhoneDevice", p.PhoneDevice);
    str("PhoneNumber", p.PhoneNumber);
    num("PhoneLang", p.PhoneLang);
    str("SMSText", p.SMSText);
    flag("SendEmail", p.SendEmail);
    str("EmailTo", p.EmailTo);
    str("EmailServer", p.EmailServer);
    num("EmailPort", p.EmailPort);
    str("EmailFrom", p.EmailFrom);
    str("EmailUserName", p.EmailUserName);
    str("EmailPass", p.EmailPass);
    num("EmailSecurity", p.EmailSecurity);
    str("LangFile", p.LangFile);
    flag("UsePass", p.UsePass);
    str("Pass", p.Pass);
    str("Skin", settings.Skin);
    // All the keys go through one call, so a value that cannot be stored rejects the whole save
    // before anything is written.
    ini.WriteValues(QString::fromLatin1(kSettingsSection), e);
}

} // namespace quelm
