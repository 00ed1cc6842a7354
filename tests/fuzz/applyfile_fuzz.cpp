// Feeds arbitrary bytes to the exchange-file reader, writes what it read and reads that again: the record
// must come back as written, and saving it again must give the same bytes.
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
    const QByteArray saved = out.ToBytes();
    TIniFile reread = TIniFile::FromBytes(saved);
    TApplyRecord again;
    if (ReadApplyIni(reread, again).Outcome != loLoaded || !(again == a))
        std::abort();

    // A second save over the first file changes nothing.
    WriteApplyIni(reread, again);
    if (reread.ToBytes() != saved)
        std::abort();
    return 0;
}
