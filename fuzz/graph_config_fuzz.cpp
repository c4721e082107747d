// Reads arbitrary text as a camera's stored capture configuration. The comma list splits into items that
// join and split back to the same items; a configuration read from the text and written again reads
// back to the same configuration, and its text is then stable. The hex fields keep their bytes.
#include "capture/graph_config.h"
#include "capture/guid.h"
#include "fuzz/fuzz_check.h"

#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>

using quelm::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    const QStringList items = quelm::SplitCommaText(text);
    for (const QString& item : items)
        Check(item.size() <= text.size(), "an item no longer than the text");
    // A list of one empty item joins to the empty text, which is no item at all; a configuration is never
    // that list, since every item is "name=value".
    if (items != QStringList{QString()})
        Check(quelm::SplitCommaText(quelm::JoinCommaText(items)) == items, "items join and split back");

    quelm::TGraphConfig config;
    config.RestoreGraph(text);
    const QString saved = config.SaveGraph();
    quelm::TGraphConfig back;
    back.RestoreGraph(saved);
    Check(back == config, "a configuration reads back from its text");
    Check(back.SaveGraph() == saved, "the text of a configuration read back is the same");

    const QByteArray bytes = quelm::HexToBytes(text);
    Check(bytes.size() <= text.size() / 2 + 1, "no more bytes than pairs of digits");
    Check(quelm::HexToBytes(quelm::BytesToHex(bytes)) == bytes, "bytes through hex and back");
    const quelm::TGuid guid = quelm::HexToGuid(text);
    Check(quelm::HexToGuid(quelm::GuidToHex(guid)) == guid, "an identifier through hex and back");
    return 0;
}
