/*
 * Stores item records together with their index entries. A new record is written first because its
 * keys need the record number, and a failed key undoes everything added before it. Lookups build
 * the same key form from typed text and accept only an exact match.
 */
#include "appfiles/item_file.h"

#include "records/records_state.h"
#include "records/uf_index.h"

#include <vector>

namespace vc::appfiles {

using namespace records;

// The callers read the outcome from UfStatus.
void ReadItem(AppFile& items, std::int32_t n, ItemRecord& rec) {
    (void)UfReadRec(items.DataH(), items.Data(), n, rec.data(), kItemRecordSize, false);
}

// The indexes are not touched, so the warehouse, codes and index texts must be unchanged here;
// otherwise the old keys would keep pointing at the record.
void RewriteItem(AppFile& items, std::int32_t n, const ItemRecord& rec) {
    (void)UfWriteRec(items.DataH(), items.Data(), n, rec.data(), kItemRecordSize, false);
}

std::int32_t AddItem(AppFile& items, const ItemRecord& rec) {
    std::int32_t n = 0;
    if (!UfAddRec(items.DataH(), items.Data(), n, rec.data(), kItemRecordSize).ok()) return 0;
    return AddItemKeys(items, n, rec) ? n : 0;
}

bool AddItemKeys(AppFile& items, std::int32_t n, const ItemRecord& rec) {
    struct Done {
        int index;
        KeyBuffer key;
    };
    // Remembers what was inserted, so that a failure takes back just those keys.
    std::vector<Done> done;
    for (int index = 1; index <= 2; ++index) {
        for (const KeyBuffer& key : ItemKeysOf(rec.data(), index)) {
            const UfResult s =
                UfInsertKey(items.IndexH(index), items.Index(index), key.data(), n, UniqueItemIndex(index));
            if (!s.ok()) {
                for (const Done& d : done)
                    (void)UfDeleteKey(items.IndexH(d.index), items.Index(d.index), d.key.data(), n);
                UfDeleteRec(items.DataH(), items.Data(), n);
                // Set last, so that the cleanup calls cannot hide the reason of the failure.
                UfSetStatus(s);
                return false;
            }
            done.push_back({index, key});
        }
    }
    return true;
}

// The keys are derived from rec, so it must hold the same key fields as when it was added.
void RemoveItem(AppFile& items, std::int32_t n, const ItemRecord& rec) {
    for (int index = 1; index <= 2; ++index)
        for (const KeyBuffer& key : ItemKeysOf(rec.data(), index))
            (void)UfDeleteKey(items.IndexH(index), items.Index(index), key.data(), n);
    UfDeleteRec(items.DataH(), items.Data(), n);
}

std::int32_t FindItem(AppFile& items, std::string_view code, int warehouse, ItemRecord& rec) {
    KeyBuffer key = ItemKeyFromText(itemkey::kByCode, itemkey::kCode, warehouse, code);
    const KeyBuffer want = key;
    bool found = false;
    std::int32_t n = 0;
    const UfResult s =
        UfFindRead(items.DataH(), items.Data(), items.IndexH(itemkey::kByCode), items.Index(itemkey::kByCode),
                   key.data(), rec.data(), kItemRecordSize, n, false, found);
    // The search gets key as a writable buffer, so comparing it with the untouched copy rejects a
    // neighbouring entry. When 0 is returned, rec must not be relied on.
    return found && s.ok() && key == want ? n : 0;
}

}  // namespace vc::appfiles
