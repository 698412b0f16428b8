// What the benchmarks share: the rows they build (as an installer's CSV or
// SQLite's tables hold them), timing, SQLite as a user tuned for speed, and
// figures gathered over rounds (medians, lowest, highest).
#pragma once

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace vc::bench {

using Clock = std::chrono::steady_clock;

inline constexpr int kRecordSize = 2240;
// The blob that makes a wide row as large as our record: the record less
// the code, description, category and vat.
inline constexpr int kRestSize = kRecordSize - 12 - 20 - 1 - 1;

inline double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

inline double Timed(const std::function<void()>& work) {
    const auto a = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - a).count();
}

inline void Must(bool ok, const std::string& what) {
    if (!ok) throw std::runtime_error(what);
}

// Row i of the items: code, description, item category, VAT category
// (half of them 7).
inline std::string Code(int i) {
    char c[16];
    std::snprintf(c, sizeof c, "I%07d", i);
    return c;
}
inline std::string Description(int i) { return "item " + std::to_string(i); }
inline int Category(int i) { return 1 + i % 10; }
inline int Vat(int i) { return i % 2 == 0 ? 7 : 3; }

inline void Exec(sqlite3* db, const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK)
        throw std::runtime_error(err ? std::string(err) : sql);
}

inline constexpr const char* kSpeedSettings =
    "PRAGMA synchronous=OFF; PRAGMA journal_mode=OFF; PRAGMA locking_mode=EXCLUSIVE; "
    "PRAGMA cache_size=-4194304; PRAGMA temp_store=MEMORY";

// Each figure taken once a round.
struct Figures {
    std::map<std::string, std::vector<double>> v;
    void Add(const std::string& name, double x) { v[name].push_back(x); }
    double Last(const std::string& name) const { return v.at(name).back(); }
    double operator[](const std::string& name) const { return Median(v.at(name)); }
    double Low(const std::string& name) const {
        const auto& x = v.at(name);
        return *std::min_element(x.begin(), x.end());
    }
    double High(const std::string& name) const {
        const auto& x = v.at(name);
        return *std::max_element(x.begin(), x.end());
    }
};

}  // namespace vc::bench
