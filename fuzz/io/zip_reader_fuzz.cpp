// libFuzzer target for the ZIP reader over an archive in memory. Every entry either reads whole,
// the same bytes by every road and of the size the directory states, or fails as damaged; a
// name is only ever taken as a path that stays inside its folder; and what reads here, written
// again by our writer, reads back the same.

#include "../common/fuzz_support.h"
#include "io/zip/entry_path.h"
#include "io/zip/zip_reader.h"
#include "io/zip/zip_writer.h"

#include <QBuffer>

using namespace pinora;
using namespace pinora::fuzz;

namespace {

void checkPath(const QString& name)
{
    const auto path = safeEntryPath(name);
    if (!path)
        return;
    check(*path == name, "a safe path differs from its name", name);
    const bool drive = name.size() >= 2 && name[1] == u':' && name[0].isLetter();
    check(!name.isEmpty() && !name.startsWith(u'/') && !name.contains(u'\\') && !drive,
          "an absolute name taken as a path", name);
    for (const QString& segment : name.split(u'/'))
        check(!segment.isEmpty() && segment != u"." && segment != u"..",
              "a name leaving its folder taken as a path", name);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto entries = readZip(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!entries)
        return 0;

    QByteArray rewritten;
    QBuffer out(&rewritten);
    out.open(QIODevice::WriteOnly);
    ZipWriter writer(out, QDateTime(QDate(2024, 3, 5), QTime(9, 7, 2)));
    std::vector<std::pair<QString, QByteArray>> written;
    for (const ZipEntry& e : *entries) {
        checkPath(e.name());
        const auto whole = e.read();
        QByteArray streamed;
        QBuffer sink(&streamed);
        sink.open(QIODevice::WriteOnly);
        const auto piecewise = e.readTo(sink);
        const auto verified = e.verify();
        check(whole.has_value() == piecewise.has_value() && whole.has_value() == verified.has_value(),
              "the roads to an entry's bytes disagree on whether it reads", e.name());
        if (!whole)
            continue;
        check(quint64(whole->size()) == e.size(), "an entry reads to another size than its directory says",
              e.name());
        check(streamed == *whole, "an entry read in pieces differs", e.name());
        if (writer.addEntry(e.name(), *whole))
            written.emplace_back(e.name(), *whole);
    }
    check(bool(writer.finish()), "our writer could not finish");
    const auto back = readZip(rewritten);
    check(bool(back), "an archive of our writer does not read", back ? QString() : back.error());
    check(back->size() == written.size(), "an archive of our writer reads to other entries");
    for (size_t i = 0; i < written.size(); ++i) {
        const auto bytes = (*back)[i].read();
        check((*back)[i].name() == written[i].first && bytes && *bytes == written[i].second,
              "an entry of our writer reads back otherwise", written[i].first);
    }
    return 0;
}
