#include "appfiles/item_index_rebuild.h"

#include <array>
#include <filesystem>
#include <string>

#include "appfiles/item_file.h"
#include "appfiles/item_record.h"
#include "platform/host_path.h"
#include "records/file_create.h"
#include "records/index_page.h"
#include "records/range.h"
#include "records/records_state.h"
#include "records/uf_index.h"

namespace vc::appfiles {

using namespace records;

namespace {

constexpr int kItemIndexes = 2;

struct FreshIndexes {
    std::string base;
    std::array<UfHandle, kItemIndexes + 1> h{};
    std::array<UfDescriptor, kItemIndexes + 1> d{};

    ~FreshIndexes() { Close(); }
    void Close() {
        for (int i = 1; i <= kItemIndexes; ++i) UfClose(h[i], d[i]);
    }
    void Remove() {
        Close();
        for (int i = 1; i <= kItemIndexes; ++i) platform::OsDelete(UfFileName(base, i));
    }
    bool Create(AppFile& items) {
        for (int i = 1; i <= kItemIndexes; ++i) {
            const int k = IndexHeaderView{items.Index(i).header}.KeyLength();
            CreateIndexFile(base, i, k, ItemKeyKinds(i), items.Data().Capacity());
            if (UfStatus() != kUfOk) return false;
            UfReset(h[i], d[i]);
            UfOpen(h[i], d[i], 0, base, i);
            if (UfStatus() != kUfOk) return false;
        }
        return true;
    }
    bool Fill(AppFile& items) {
        ItemRecord rec;
        std::int32_t n = 0;
        std::int16_t failed = kUfOk;
        UfScanRecords(
            items.DataH(), items.Data(), rec.data(), kItemRecordSize, n,
            [&] {
                for (int i = 1; i <= kItemIndexes; ++i)
                    for (const KeyBuffer& key : ItemKeysOf(rec.data(), i)) {
                        if (failed != kUfOk) return;
                        UfInsertKey(h[i], d[i], key.data(), n, UniqueItemIndex(i));
                        failed = UfStatus();
                    }
            },
            [&] { return failed != kUfOk; });
        UfStatus() = failed;
        return failed == kUfOk;
    }
};

std::string HostName(const std::string& suitePath) { return platform::ResolveHostPath(suitePath).path; }

}  // namespace

bool RebuildItemIndexes(AppFile& items, std::string_view base) {
    FreshIndexes fresh;
    fresh.base = std::string(base) + "$";
    if (!fresh.Create(items) || !fresh.Fill(items)) {
        const std::int16_t why = UfStatus();
        fresh.Remove();
        UfStatus() = why;
        return false;
    }
    fresh.Close();
    std::error_code ec;
    for (int i = 1; i <= kItemIndexes && !ec; ++i)
        std::filesystem::rename(HostName(UfFileName(fresh.base, i)), HostName(UfFileName(base, i)), ec);
    if (ec) {
        fresh.Remove();
        UfStatus() = kUfUnavailable;
        return false;
    }
    UfStatus() = kUfOk;
    return true;
}

}  // namespace vc::appfiles
