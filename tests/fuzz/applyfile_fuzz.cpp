// Feeds arbitrary bytes to the exchange-file reader, then writes what it read and reads that again.
#include <app/record/applyfile.h>
#include <frame/inifile.h>

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const TIniFile ini = TIniFile::FromBytes(bytes);
    TApplyRecord a;
    const TLoadResult r = ReadApplyIni(ini, a);
    if (r.Outcome == loStopped && r.StoppedKey.isEmpty())
        std::abort();   // a stop must name its key
    if (r.Outcome == loRefused)
        return 0;

    // Whatever was read must either be refused by the writer as a whole or come back as written.
    TIniFile out = ini;
    try {
        WriteApplyIni(out, a);
    } catch (const EApplyFieldError &) {
        return 0;
    }
    TApplyRecord again;
    if (ReadApplyIni(TIniFile::FromBytes(out.ToBytes()), again).Outcome != loLoaded)
        std::abort();
    return 0;
}
