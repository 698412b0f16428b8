/*
 * Finds a key's place in one page by handing OrderedSearch a comparison over entries numbered from
 * 1.
 */
#include "records/index_page.h"

#include "core/ordered_search.h"

namespace vc::records {

int SearchPage(const IndexPage& p, int k, const std::uint8_t* key, bool firstMatch, bool& found) {
    return OrderedSearch(p.Count(), firstMatch, found, [&](int i) { return CompareKeys(key, p.Key(i, k), k); });
}

}  // namespace vc::records
