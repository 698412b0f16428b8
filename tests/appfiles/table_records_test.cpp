// Tables-file records built here read back through the tables file's own
// accessors.
#include "appfiles/table_records.h"

#include <gtest/gtest.h>

namespace vc::appfiles {
namespace {

TEST(TableRecordsTest, BuiltRecordsReadBackThroughTheTablesAccessors) {
    records::TableRecord def = NewTableRecord(1);
    PutTableDescriptor(def, records::kMainFieldDescriptorAt, {1, 20, 6, 2});
    PutTableDescriptor(def, records::kSecondVatFieldDescriptorAt, {3, 30, 8, 0});
    PutTableDescriptor(def, 82, {3, 0, 9, 0});  // would run past the record: ignored
    EXPECT_EQ(def[82], ' ');
    EXPECT_EQ(def[83], ' ');

    records::TableRecord rec = NewTableRecord(105);
    EXPECT_EQ(records::TabKeyCode(rec.data()), 105);
    PutTableText(rec, 20, 6, " 23.00");
    PutTableText(rec, 30, 8, "a text that is too long");
    PutTableText(rec, 76, 10, "0123456789");  // cut at the end of the record
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec.data()) + 80, 4), "0123");

    const records::TabFieldValue rate = records::TabValue(rec, records::TabDescriptorAt(def, 44));
    EXPECT_DOUBLE_EQ(rate.real, 23.0);
    EXPECT_EQ(records::TabValue(rec, records::TabDescriptorAt(def, 56)).text, "a text t");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec.data()) + 4, 20), std::string(20, ' '));

    SetTableNumber(rec, 2301);
    EXPECT_EQ(records::TabKeyCode(rec.data()), 2301);
    EXPECT_DOUBLE_EQ(records::TabValue(rec, records::TabDescriptorAt(def, 44)).real, 23.0);
}

}  // namespace
}  // namespace vc::appfiles
