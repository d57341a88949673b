// List and dictionary helpers: ends, random picks, the shuffle's fairness, appending, lazy null
// filtering over engine objects.
#include "game/Utilities/CollectionExtensions.h"
#include "engine/core/GameObject.h"
#include "engine/math/Random.h"
#include "engine/runtime/Headless.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

using namespace engine;
using namespace Kaldor::Extensions;

namespace {

// Checks list and dictionary helpers on plain containers, then the null filter on engine handles,
// pointers and optionals. The random tests seed a generator and accept a band around the expected
// count, since single outcomes are not fixed by the contract. Count walks a filtered view with
// begin and end alone, so it works on views whose length is known only after the walk. The handle
// test depends on its order: the view is made first, the object destroyed next, and the view
// walked last.
template <class View> std::size_t Count(View&& view) {
    std::size_t n = 0;
    for (auto it = view.begin(); it != view.end(); ++it)
        ++n;
    return n;
}

TEST(ListExtensions, EndsAndEmptiness) {
    std::vector<int> list{4, 5, 6};
    EXPECT_EQ(IListExtensions::First(list), 4);
    EXPECT_EQ(IListExtensions::Last(list), 6);
    EXPECT_EQ(IListExtensions::LastIndex(list), 2);
    // Writing through the result shows that a reference comes back; a copy would leave the
    // vector's last element at 6.
    IListExtensions::Last(list) = 9;
    EXPECT_EQ(list.back(), 9) << "Last gives the element itself";
    const std::vector<int> empty;
    const std::vector<int>* missing = nullptr;
    EXPECT_TRUE(IListExtensions::IsNullOrEmpty(missing));
    EXPECT_TRUE(IListExtensions::IsNullOrEmpty(empty));
    EXPECT_TRUE(IListExtensions::IsNullOrEmpty(&empty));
    EXPECT_FALSE(IListExtensions::IsNullOrEmpty(list));
    // The index is signed, so an empty list gives -1 instead of wrapping to a huge unsigned value.
    EXPECT_EQ(IListExtensions::LastIndex(empty), -1);
}

TEST(ListExtensions, RandomIndexCoversTheWholeRangeOnly) {
    Random::InitState(5);
    const std::array<char, 4> list{'a', 'b', 'c', 'd'};
    std::array<int, 4> seen{};
    for (int i = 0; i < 400; ++i) {
        const int index = IListExtensions::RandomIndex(list);
        ASSERT_GE(index, 0);
        ASSERT_LT(index, 4);
        ++seen[static_cast<std::size_t>(index)];
        const char e = IListExtensions::RandomElement(list);
        EXPECT_TRUE(e >= 'a' && e <= 'd') << e;
    }
    // 400 draws over four slots average 100 each, so a floor of 50 leaves wide room for chance
    // while still catching a slot that is hardly ever picked.
    for (int count : seen)
        EXPECT_GT(count, 50);
}

TEST(ListExtensions, ShuffleOfShortListsChangesNothing) {
    std::vector<int> empty, one{7};
    IListExtensions::Shuffle(empty);
    IListExtensions::Shuffle(one);
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(one, std::vector<int>{7});
}

TEST(ListExtensions, ShuffleIsFair) {
    Rng rng(2024);
    constexpr int Runs = 6000;
    int swapped = 0;
    for (int i = 0; i < Runs; ++i) {
        std::vector<int> two{1, 2};
        IListExtensions::Shuffle(two, rng);
        swapped += two[0] == 2;
    }
    // The two orders should split 6000 runs into 3000 each. The tolerance is 180, over four times
    // the standard deviation of about 39.
    EXPECT_NEAR(swapped, Runs / 2, Runs * 0.03);

    // Every ordering of three elements comes up about equally often.
    std::map<std::vector<int>, int> orders;
    for (int i = 0; i < Runs; ++i) {
        std::vector<int> three{1, 2, 3};
        IListExtensions::Shuffle(three, rng);
        ++orders[three];
    }
    // Three elements have 3! = 6 orderings, so each should come up about 1000 times, and the loop
    // below allows 150 either way.
    ASSERT_EQ(orders.size(), 6u);
    for (auto& [order, count] : orders)
        EXPECT_NEAR(count, Runs / 6, Runs * 0.025);

    std::vector<std::string> words{"a", "b", "c", "d", "e"};
    IListExtensions::Shuffle(words);
    // The shuffled order is unknown here, so sorting first reduces the check to whether a word was
    // lost or doubled.
    std::sort(words.begin(), words.end());
    EXPECT_EQ(words, (std::vector<std::string>{"a", "b", "c", "d", "e"})) << "a permutation";
}

TEST(ListExtensions, AddListAppendsInOrderEvenToItself) {
    std::vector<int> list{1, 2};
    IListExtensions::AddList(list, std::array<int, 2>{3, 4});
    EXPECT_EQ(list, (std::vector<int>{1, 2, 3, 4}));
    // Source and destination are the same vector. The append must stop after the original four
    // elements and must survive the storage moving as the vector grows.
    IListExtensions::AddList(list, list);
    EXPECT_EQ(list, (std::vector<int>{1, 2, 3, 4, 1, 2, 3, 4}));
}

TEST(DictionaryExtensions, AddOrReplaceAndEmptiness) {
    std::unordered_map<std::string, int> dict;
    const std::unordered_map<std::string, int>* missing = nullptr;
    EXPECT_TRUE(DictionaryExtensions::IsNullOrEmpty(missing));
    EXPECT_TRUE(DictionaryExtensions::IsNullOrEmpty(dict));
    DictionaryExtensions::AddOrReplace(dict, "a", 1);
    DictionaryExtensions::AddOrReplace(dict, "a", 2);
    DictionaryExtensions::AddOrReplace(dict, std::string("b"), 3);
    EXPECT_EQ(dict.size(), 2u);
    EXPECT_EQ(dict["a"], 2);
    EXPECT_FALSE(DictionaryExtensions::IsNullOrEmpty(&dict));
}

TEST(ListExtensions, NoNullsSkipsDestroyedObjectsLazily) {
    Headless h({});
    h.Boot();
    auto* a = new GameObject("A");
    auto* b = new GameObject("B");
    auto* c = new GameObject("C");
    std::vector<Handle<GameObject>> handles{a, nullptr, b, c};
    auto alive = IListExtensions::NoNulls(handles);
    // The view already exists while b is alive. Only a null test made during the walk can drop it;
    // a filter run at creation would still list B.
    Object::Destroy(b);
    h.Step(); // b is gone before the view is walked
    std::vector<std::string> names;
    for (auto& hnd : alive)
        names.push_back(hnd->Name());
    EXPECT_EQ(names, (std::vector<std::string>{"A", "C"}));

    std::vector<Transform*> transforms{a->transform(), nullptr, c->transform()};
    EXPECT_EQ(Count(IListExtensions::NoNulls(transforms)), 2);
}

TEST(ListExtensions, NoNullsOnPlainValues) {
    auto shared = std::make_shared<int>(1);
    // The same pointer appears twice and counts twice: the filter removes nulls, not duplicates.
    std::vector<std::shared_ptr<int>> pointers{shared, nullptr, shared};
    EXPECT_EQ(Count(IListExtensions::NoNulls(pointers)), 2);
    std::vector<std::optional<int>> optionals{1, std::nullopt, 3};
    EXPECT_EQ(Count(IListExtensions::NoNulls(optionals)), 2);
    int x = 0;
    // The pointer is tested and not the value behind it, so &x passes although x is 0.
    std::vector<int*> raw{&x, nullptr};
    EXPECT_EQ(Count(IListExtensions::NoNulls(raw)), 1);
    // Values that cannot be null all pass; a temporary container is kept alive by the view.
    int sum = 0;
    for (int v : IListExtensions::NoNulls(std::vector<int>{0, 1, 2}))
        sum += v;
    EXPECT_EQ(sum, 3);
}

} // namespace
