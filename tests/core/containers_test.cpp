/*
 * Exercises the three core containers through their public fields as well as their calls. CList is
 * a doubly linked list of item pointers, with a 1-based cursor that At and MoveCursor work from;
 * Clear leaves the items themselves alone. CArray is a block of fixed-size records that grows in
 * steps of 100 records and keeps one slot spare beyond the count. CText holds UTF-16 text cut to a
 * fixed capacity.
 */
#include "core/CArray.h"
#include "core/CList.h"
#include "core/CText.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Item storage for the list tests: only the addresses go into lists, so a later test can still
// check that a value was not altered.
int g_items[5] = {10, 20, 30, 40, 50};

// Appends the first count items in order, so position p holds &g_items[p - 1]; count must not
// exceed 5.
void Fill(CList& list, int count) {
    for (int i = 0; i < count; ++i) list.PushBack(&g_items[i]);
}

TEST(CList, PushingSetsHeadTailAndLeavesCursorOnFirst) {
    CList list;
    CListNode* first = list.PushBack(&g_items[0]);
    EXPECT_EQ(list.m_head, first);
    EXPECT_EQ(list.m_tail, first);
    EXPECT_EQ(list.m_cursor, first);
    // Positions are 1-based: the first node pushed becomes the cursor at index 1, and later pushes
    // leave the cursor where it is.
    EXPECT_EQ(list.m_cursorIndex, 1);
    CListNode* second = list.PushBack(&g_items[1]);
    EXPECT_EQ(list.m_cursor, first);
    EXPECT_EQ(list.m_tail, second);
    EXPECT_EQ(second->m_prev, first);
    EXPECT_EQ(first->m_next, second);
    EXPECT_EQ(list.m_count, 2);
    // PushBack gives a node key 0; PushBackKeyed is the way to set any other key.
    EXPECT_EQ(second->m_key, 0);
}

TEST(CList, ReachingPositionsFromTheCursor) {
    CList list;
    Fill(list, 5);
    // Position 0 and count + 1 both lie outside the 1-based range and give null.
    EXPECT_EQ(list.At(0), nullptr);
    EXPECT_EQ(list.At(6), nullptr);
    for (int p = 1; p <= 5; ++p) EXPECT_EQ(list.At(p), &g_items[p - 1]) << p;
    // With the cursor at 4, At must still reach positions on both sides of it.
    ASSERT_TRUE(list.MoveCursor(4));
    EXPECT_EQ(list.m_cursorIndex, 4);
    for (int p = 1; p <= 5; ++p) EXPECT_EQ(list.At(p), &g_items[p - 1]) << p;
    EXPECT_EQ(list.m_cursorIndex, 4) << "reaching a position must not move the cursor";
}

TEST(CList, MoveCursorOutOfRangeFailsAndKeepsCursor) {
    CList list;
    Fill(list, 2);
    CListNode* before = list.m_cursor;
    // A target above count and a target of 0 both return false, leaving the cursor node and its
    // index unchanged.
    EXPECT_FALSE(list.MoveCursor(3));
    EXPECT_FALSE(list.MoveCursor(0));
    EXPECT_EQ(list.m_cursor, before);
    EXPECT_EQ(list.m_cursorIndex, 1);
    EXPECT_TRUE(list.MoveCursor(2));
    EXPECT_EQ(list.m_cursor, list.m_tail);
    EXPECT_TRUE(list.MoveCursor(1));
    EXPECT_EQ(list.m_cursor, list.m_head);
}

TEST(CList, FindByKeyGivesFirstMatch) {
    CList list;
    EXPECT_EQ(list.FindByKey(1), nullptr);
    list.PushBackKeyed(&g_items[0], 3);
    CListNode* match = list.PushBackKeyed(&g_items[1], 7);
    list.PushBackKeyed(&g_items[2], 7);
    // Two nodes carry key 7, and the search returns the one appended earlier.
    EXPECT_EQ(list.FindByKey(7), match);
    EXPECT_EQ(list.FindByKey(8), nullptr);
}

TEST(CList, TraversalVisitsItemsAppendedDuringIt) {
    CList list;
    Fill(list, 2);
    int visited = 0;
    // m_count is read again on each pass, so an item pushed during the loop extends it: 2 items
    // plus one appended at p == 1 give 3 visits.
    for (int p = 1; p <= list.m_count; ++p) {
        ++visited;
        if (p == 1) list.PushBack(&g_items[2]);
    }
    EXPECT_EQ(visited, 3);
}

TEST(CList, ClearFreesNodesNotItemsAndZeroesHeader) {
    CList list;
    Fill(list, 3);
    list.MoveCursor(2);
    list.Clear();
    EXPECT_EQ(list.m_head, nullptr);
    EXPECT_EQ(list.m_tail, nullptr);
    EXPECT_EQ(list.m_cursor, nullptr);
    EXPECT_EQ(list.m_cursorIndex, 0);
    EXPECT_EQ(list.m_count, 0);
    // Clear frees the nodes only; the items keep their values.
    EXPECT_EQ(g_items[0], 10);
    // An emptied list is usable again.
    list.PushBack(&g_items[4]);
    EXPECT_EQ(list.At(1), &g_items[4]);
}

TEST(CList, RemovingAMiddleOrTailCursorKeepsTheListConsistent) {
    CList list;
    Fill(list, 4);
    list.MoveCursor(2);
    // Removing position 2 (item 20) of 10, 20, 30, 40 makes the next node, item 30, the cursor at
    // the same index 2, and the later positions shift down by one.
    CListNode* cursor = list.RemoveCurrent();
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->m_item, &g_items[2]);
    EXPECT_EQ(list.m_cursorIndex, 2);
    EXPECT_EQ(list.At(1), &g_items[0]);
    EXPECT_EQ(list.At(3), &g_items[3]);
    list.MoveCursor(3);
    // The tail (position 3, item 40) has no next node, so after removal the cursor falls back to
    // item 30, which is now the tail at index 2.
    cursor = list.RemoveCurrent();
    EXPECT_EQ(cursor->m_item, &g_items[2]);
    EXPECT_EQ(list.m_tail, cursor);
    EXPECT_EQ(list.m_count, 2);
    EXPECT_EQ(list.m_cursorIndex, 2);
}

TEST(CArray, GrowsByHundredRecordsKeepingContents) {
    // Create takes the record size in bytes and starts with room for 100 records.
    CArray* array = CArray::Create(sizeof(int32_t));
    EXPECT_EQ(array->m_capacity, 100);
    for (int32_t i = 0; i < 99; ++i) array->AppendValue(i);
    EXPECT_EQ(array->m_capacity, 100);
    int32_t hundredth = 99;
    // Growth comes when an append would leave no free slot: the 100th record would fill the last
    // one, so capacity steps to 200 and the first 100 records read back unchanged.
    array->AppendValue(hundredth);
    EXPECT_EQ(array->m_capacity, 200);
    for (int32_t i = 0; i < 100; ++i) ASSERT_EQ(*array->GetAs<int32_t>(i), i);
    // The next growth comes when the 200th record would fill the last slot.
    for (int32_t i = 100; i < 199; ++i) array->AppendValue(i);
    EXPECT_EQ(array->m_count, 199);
    EXPECT_EQ(array->m_capacity, 200);
    array->AppendValue(hundredth);
    EXPECT_EQ(array->m_count, 200);
    EXPECT_EQ(array->m_capacity, 300);
    EXPECT_EQ(*array->GetAs<int32_t>(198), 198);
    array->Destroy();
}

TEST(CArray, AtAcceptsTheFirstFreeSlotButGetDoesNot) {
    CArray* array = CArray::Create(sizeof(int32_t));
    // On an empty array even index 0 gives null.
    EXPECT_EQ(array->At(0), nullptr) << "empty array";
    int32_t value = 5;
    array->AppendValue(value);
    // At accepts index count, the first free slot, while Get accepts only indices below count.
    EXPECT_NE(array->At(1), nullptr);
    EXPECT_EQ(array->At(2), nullptr);
    EXPECT_EQ(array->At(-1), nullptr);
    EXPECT_EQ(array->Get(1), nullptr);
    EXPECT_EQ(*array->GetAs<int32_t>(0), 5);
    array->Destroy();
}

TEST(CArray, AppendNullCountsARecordZeroAfterGrowth) {
    CArray* array = CArray::Create(sizeof(int32_t));
    // Append with nullptr still counts a record, without writing its bytes.
    for (int i = 0; i < 99; ++i) array->Append(nullptr);
    array->Append(nullptr);  // the growth clears the new block
    EXPECT_EQ(array->m_count, 100);
    // Record 99 lies in the block that growth cleared, so it reads 0.
    EXPECT_EQ(*array->GetAs<int32_t>(99), 0);
    array->Destroy();
}

TEST(CArray, AppendRangeGrowsOnceToWholeSteps) {
    CArray* array = CArray::Create(sizeof(int32_t));
    int32_t values[250];
    for (int i = 0; i < 250; ++i) values[i] = i * 3;
    array->AppendRange(values, 99);
    EXPECT_EQ(array->m_capacity, 100);
    // One growth covers the whole range: 250 records plus the spare slot need 251, and the next
    // whole step of 100 is 300.
    array->AppendRange(values + 99, 151);
    EXPECT_EQ(array->m_count, 250);
    EXPECT_EQ(array->m_capacity, 300);
    for (int i = 0; i < 250; ++i) ASSERT_EQ(*array->GetAs<int32_t>(i), i * 3);
    array->Destroy();
}

TEST(CArray, ReserveGrowsOnceAndKeepsTheCount) {
    CArray* array = CArray::Create(sizeof(int32_t));
    int32_t value = 7;
    array->AppendValue(value);
    array->Reserve(250);
    EXPECT_EQ(array->m_count, 1);
    EXPECT_EQ(array->m_capacity, 300);  // 1 + 250 and the spare slot, in whole steps
    const uint8_t* data = array->m_data;
    for (int i = 0; i < 250; ++i) array->AppendValue(i);
    EXPECT_EQ(array->m_data, data);  // no growth while appending what was reserved
    EXPECT_EQ(*array->GetAs<int32_t>(0), 7);
    EXPECT_EQ(*array->GetAs<int32_t>(250), 249);
    array->Reserve(48);  // 251 + 48 leave the spare slot: fits already
    EXPECT_EQ(array->m_capacity, 300);
    array->Destroy();
}

// A bulk append leaves its own records to the caller, yet keeps every earlier
// record and the zero of each slot it does not write.
TEST(CArray, AppendSpaceAndAppendRangeKeepRecordsAndZeroTheRest) {
    CArray* array = CArray::Create(sizeof(int32_t));
    for (int32_t i = 0; i < 50; ++i) array->AppendValue(i);
    // AppendSpace(120) counts 120 records at once and returns the first of them; 170 records plus
    // the spare slot fit in 200.
    int32_t* space = reinterpret_cast<int32_t*>(array->AppendSpace(120));
    EXPECT_EQ(array->m_count, 170);
    EXPECT_EQ(array->m_capacity, 200);
    for (int32_t i = 0; i < 120; ++i) space[i] = 1000 + i;
    int32_t values[200];
    for (int i = 0; i < 200; ++i) values[i] = -i;
    // 140 more records make 310; together with the spare slot that is 311, which rounds up to 400.
    array->AppendRange(values, 140);
    EXPECT_EQ(array->m_count, 310);
    EXPECT_EQ(array->m_capacity, 400);
    for (int32_t i = 0; i < 50; ++i) ASSERT_EQ(*array->GetAs<int32_t>(i), i);
    for (int32_t i = 0; i < 120; ++i) ASSERT_EQ(*array->GetAs<int32_t>(50 + i), 1000 + i);
    for (int32_t i = 0; i < 140; ++i) ASSERT_EQ(*array->GetAs<int32_t>(170 + i), -i);
    // The 89 null appends fill slots 310 to 398, and each of them must still read 0 after the
    // range copy and the growth.
    for (int i = 0; i < 89; ++i) {
        array->Append(nullptr);
        ASSERT_EQ(*array->GetAs<int32_t>(310 + i), 0) << "slot " << 310 + i;
    }
    // A request for zero records returns null and adds none.
    EXPECT_EQ(array->AppendSpace(0), nullptr);
    EXPECT_EQ(array->m_count, 399);
    array->Destroy();
}

TEST(CText, CutsToCapacityAndCompares) {
    CText text{};
    EXPECT_TRUE(text.IsEmpty());
    std::u16string longText(2000, u'x');
    // 2000 characters are cut to TEXT_CAPACITY - 1.
    text.Assign(longText);
    EXPECT_EQ(text.View().size(), TEXT_CAPACITY - 1);
    text.Assign(u"root");
    // Equals is exact: case and length both count.
    EXPECT_TRUE(text.Equals(u"root"));
    EXPECT_FALSE(text.Equals(u"Root"));
    EXPECT_FALSE(text.Equals(u"roo"));
}

}  // namespace
