/*
 * Adds an item record together with its index keys, taking everything back when a key is refused,
 * and removes such a record again. Both functions build the keys from the record's bytes, so
 * RemoveItemRecord must get the same rec that was added.
 */
#include "admin/item_add.h"

#include <vector>

#include "records/records_state.h"
#include "records/uf_index.h"

namespace vc::admin {

using namespace records;

std::int32_t AddItemRecord(appfiles::AppFile& items, const appfiles::ItemRecord& rec) {
    std::int32_t n = 0;
    UfAddRec(items.DataH(), items.Data(), n, rec.data(), appfiles::kItemRecordSize);
    if (UfStatus() != 0) return 0;
    struct Done {
        int index;
        appfiles::KeyBuffer key;
    };
    // Holds only keys that went in: if the third is refused, two are deleted, and an equal key of
    // another record stays.
    std::vector<Done> done;
    for (int index = 1; index <= 2; ++index) {
        for (int kind = 1; kind <= appfiles::ItemKeyKinds(index); ++kind) {
            const appfiles::KeyBuffer key = appfiles::BuildItemKey(rec, index, kind);
            if (key == appfiles::KeyBuffer{}) continue;
            UfInsertKey(items.IndexH(index), items.Index(index), key.data(), n, index == 1);
            if (UfStatus() != 0) {
                // Kept because the deletions below can change the status the caller reads after a
                // 0.
                const std::int16_t why = UfStatus();
                for (const Done& d : done) UfDeleteKey(items.IndexH(d.index), items.Index(d.index), d.key.data(), n);
                UfDeleteRec(items.DataH(), items.Data(), n);
                UfStatus() = why;
                return 0;
            }
            done.push_back({index, key});
        }
    }
    return n;
}

void RemoveItemRecord(appfiles::AppFile& items, std::int32_t n, const appfiles::ItemRecord& rec) {
    for (int index = 1; index <= 2; ++index)
        for (int kind = 1; kind <= appfiles::ItemKeyKinds(index); ++kind) {
            const appfiles::KeyBuffer key = appfiles::BuildItemKey(rec, index, kind);
            if (key != appfiles::KeyBuffer{}) UfDeleteKey(items.IndexH(index), items.Index(index), key.data(), n);
        }
    // The record goes last, so that no key points to a freed slot meanwhile.
    UfDeleteRec(items.DataH(), items.Data(), n);
}

}  // namespace vc::admin
