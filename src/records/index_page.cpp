#include "records/index_page.h"

namespace vc::records {

int SearchPage(const IndexPage& p, int k, const std::uint8_t* key, bool firstMatch, bool& found) {
    int low = 1;
    int high = p.Count();
    found = false;
    while (low <= high) {
        const int middle = (low + high) / 2;
        const int c = CompareKeys(key, p.Key(middle, k), k);
        if (c < 0) {
            high = middle - 1;
        } else if (c > 0) {
            low = middle + 1;
        } else {
            found = true;
            if (firstMatch)
                high = middle - 1;
            else
                low = middle + 1;
        }
    }
    return (firstMatch || !found) ? low : high;
}

}  // namespace vc::records
