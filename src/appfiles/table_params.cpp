#include "appfiles/table_params.h"

#include <cstring>

#include "appfiles/standin.h"
#include "appfiles/state.h"

namespace vc::appfiles {

int TableNumberOf(const std::uint8_t* r) {
    int n = 0;
    for (int i = 0; i < 4; ++i) {
        if (r[i] < '0' || r[i] > '9') return -1;
        n = n * 10 + (r[i] - '0');
    }
    return n;
}

bool KeepsTableCopy(int t) {
    auto in = [t](int a, int b) { return t >= a && t <= b; };
    if (t == 64) return Option(opt::kCash);
    if (t == 5 || in(85, 88)) return Option(opt::kSerials);
    return in(1, 5) || in(10, 32) || t == 34 || in(40, 47) || t == 49 || in(51, 57) || in(61, 64) ||
           t == 68 || t == 71 || t == 72 || t == 74 || t == 75 || t == 77 || t == 78 || in(81, 88) ||
           in(91, 94);
}

void LoadTableCopies(const TableWalk& walk, const std::function<void()>& step) {
    Params().tableCopy.clear();
    walk(1, 99, [&](const std::uint8_t* r) {
        const int n = TableNumberOf(r);
        if (KeepsTableCopy(n)) std::memcpy(Params().tableCopy[n].data(), r, kTableRecordSize);
        if (step) step();
    });
}

void LoadCharges(const TableWalk& walk) {
    Params().chargeCount = 0;
    walk(4301, 4399, [](const std::uint8_t*) { ++Params().chargeCount; });
}

void LoadVatRates(const TableWalk& walk) {
    TableParameters& p = Params();
    p.vatRate.fill(0);
    p.vatTableValue.fill(0);
    for (int c = 1; c <= 9; ++c) p.vatRate[static_cast<std::size_t>(c)] = -1.0;
    std::array<std::uint8_t, kTableRecordSize> def{};
    if (auto it = p.tableCopy.find(1); it != p.tableCopy.end()) def = it->second;
    walk(101, 109, [&](const std::uint8_t* r) {
        const int c = TableNumberOf(r) % 100;
        if (c < 1 || c > 9) return;
        p.vatRate[static_cast<std::size_t>(c)] = def[46] ? standin::TabNumber(r, &def[44]) : 0;
        p.vatTableValue[static_cast<std::size_t>(c)] =
            def[58] ? static_cast<std::int16_t>(standin::TabNumber(r, &def[56])) : 0;
    });
}

void LoadWarehouses(const TableWalk& walk) {
    TableParameters& p = Params();
    p.warehouseList.fill(0);
    p.warehouseCount = 0;
    walk(2301, 2399, [&](const std::uint8_t* r) {
        if (p.warehouseCount >= 99) return;
        p.warehouseList[static_cast<std::size_t>(p.warehouseCount++)] =
            static_cast<std::int16_t>(TableNumberOf(r) - 2300);
    });
}

}  // namespace vc::appfiles
