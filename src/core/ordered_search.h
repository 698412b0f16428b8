// Binary search over positions 1 to count of an ordered sequence, for the
// sorted record arrays and the index pages alike.
#pragma once

namespace vc {

// compareAt(i) orders the sought value against position i (negative, 0,
// positive). With firstMatch, or when nothing is equal, the result is the
// first position not below the sought value (count + 1 if none); otherwise
// the last equal position. found tells whether an equal position exists.
template <typename Int, typename CompareAt>
Int OrderedSearch(Int count, bool firstMatch, bool& found, CompareAt compareAt) {
    Int low = 1, high = count;
    found = false;
    while (low <= high) {
        const Int middle = (low + high) / 2;
        const int c = compareAt(middle);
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

}  // namespace vc
