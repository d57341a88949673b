// The object heap: blocks of every size class kept apart and aligned, freed blocks handed out
// again, sizes beyond the classes and over-aligned objects served correctly.
#include "engine/core/GameObject.h"
#include "support/EngineOnTempDir.h"
#include "support/WebSkip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

using namespace engine;

namespace {

struct Block {
    unsigned char* at;
    std::size_t size;
    unsigned char fill;
};

void Fill(const Block& b) { std::memset(b.at, b.fill, b.size); }

bool Intact(const Block& b) {
    return std::all_of(b.at, b.at + b.size, [&](unsigned char c) { return c == b.fill; });
}

/// Every block aligned to the heap's grain, no two overlapping, each still holding what was
/// written into the whole of it.
void ExpectSound(std::vector<Block> blocks, const std::string& where) {
    for (const Block& b : blocks) {
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(b.at) % detail::kObjectGrain, 0u) << where;
        ASSERT_TRUE(Intact(b)) << where << ": a block of " << b.size << " bytes was overwritten";
    }
    std::sort(blocks.begin(), blocks.end(), [](const Block& a, const Block& b) { return a.at < b.at; });
    for (std::size_t i = 1; i < blocks.size(); ++i)
        ASSERT_LE(blocks[i - 1].at + blocks[i - 1].size, blocks[i].at)
            << where << ": blocks of " << blocks[i - 1].size << " and " << blocks[i].size << " bytes overlap";
}

// Sizes at both edges of a class, the largest class, and past it (the general heap).
const std::size_t kSizes[] = {1, 15, 16, 17, 48, 100, 200, 1000, 1023, 1024, 1025, 4096};

TEST(ObjectHeap, KeepsBlocksApartAlignedAndReusesFreedOnes) {
    std::vector<Block> live;
    unsigned char fill = 1;
    // More blocks of each size than one chunk holds, all sizes interleaved.
    for (int round = 0; round < 1200; ++round)
        for (std::size_t size : kSizes) {
            Block b{static_cast<unsigned char*>(detail::AllocateObjectMemory(size)), size, fill++};
            if (fill == 0) fill = 1;
            Fill(b);
            live.push_back(b);
        }
    ExpectSound(live, "after the first allocations");

    // Every second block freed, then as many asked for again: a pooled size gets freed blocks back.
    std::vector<Block> kept;
    std::set<unsigned char*> freed;
    for (std::size_t i = 0; i < live.size(); ++i) {
        if (i % 2 == 0) {
            kept.push_back(live[i]);
            continue;
        }
        if (live[i].size <= detail::kLargestPooledObject) freed.insert(live[i].at);
        detail::FreeObjectMemory(live[i].at, live[i].size);
    }
    std::vector<Block> again = kept;
    for (std::size_t i = 1; i < live.size(); i += 2) {
        const std::size_t size = live[i].size;
        Block b{static_cast<unsigned char*>(detail::AllocateObjectMemory(size)), size, fill++};
        if (fill == 0) fill = 1;
        Fill(b);
        if (size <= detail::kLargestPooledObject) {
            EXPECT_TRUE(freed.count(b.at)) << "a block of " << size << " bytes came from a new chunk while freed ones waited";
        }
        again.push_back(b);
    }
    ExpectSound(again, "after freeing half and allocating again");
    for (const Block& b : again) detail::FreeObjectMemory(b.at, b.size);
}

TEST(ObjectHeap, BlocksFreedOnAnotherThreadServeThatThread) {
    CF_SKIP_ON_WEB("needs a second thread");
    std::vector<Block> made;
    for (int i = 0; i < 300; ++i) {
        Block b{static_cast<unsigned char*>(detail::AllocateObjectMemory(64)), 64, static_cast<unsigned char>(i % 250 + 1)};
        Fill(b);
        made.push_back(b);
    }
    std::vector<Block> there;
    std::thread worker([&] {
        std::set<unsigned char*> freed;
        for (const Block& b : made) {
            freed.insert(b.at);
            detail::FreeObjectMemory(b.at, b.size);
        }
        for (int i = 0; i < 300; ++i) {
            Block b{static_cast<unsigned char*>(detail::AllocateObjectMemory(64)), 64, static_cast<unsigned char>(i % 7 + 1)};
            if (!freed.count(b.at)) return; // reported below: the worker did not reuse its own frees
            Fill(b);
            there.push_back(b);
        }
    });
    worker.join();
    ASSERT_EQ(there.size(), 300u) << "a thread hands out the blocks it freed before making new ones";
    ExpectSound(there, "blocks taken on the worker");
    for (const Block& b : there) detail::FreeObjectMemory(b.at, b.size);
}

/// Components of sizes across the classes and one aligned beyond the heap's grain.
template <std::size_t N> class Sized : public Component {
public:
    unsigned char bytes[N] = {};
};
class OverAligned : public Component {
public:
    alignas(64) float lane[16] = {};
};

using ObjectsInTheHeap = testing_support::EngineOnTempDir;

TEST_F(ObjectsInTheHeap, ObjectsOfEverySizeLiveAndDieInIt) {
    for (int round = 0; round < 3; ++round) {
        std::vector<Handle<GameObject>> made;
        for (int i = 0; i < 200; ++i) {
            auto* go = new GameObject("Sized" + std::to_string(i));
            auto* a = go->AddComponent<Sized<8>>();
            auto* b = go->AddComponent<Sized<700>>();
            auto* c = go->AddComponent<Sized<2000>>();
            auto* d = go->AddComponent<OverAligned>();
            std::memset(a->bytes, 0x11, sizeof a->bytes);
            std::memset(b->bytes, 0x22, sizeof b->bytes);
            std::memset(c->bytes, 0x33, sizeof c->bytes);
            std::fill(std::begin(d->lane), std::end(d->lane), 4.f);
            ASSERT_EQ(reinterpret_cast<std::uintptr_t>(&d->lane[0]) % 64, 0u);
            made.emplace_back(go);
        }
        for (const auto& go : made) {
            ASSERT_TRUE(go);
            const auto* b = go->GetComponent<Sized<700>>();
            const auto* c = go->GetComponent<Sized<2000>>();
            const auto* d = go->GetComponent<OverAligned>();
            ASSERT_TRUE(std::all_of(std::begin(b->bytes), std::end(b->bytes), [](unsigned char x) { return x == 0x22; }));
            ASSERT_TRUE(std::all_of(std::begin(c->bytes), std::end(c->bytes), [](unsigned char x) { return x == 0x33; }));
            ASSERT_EQ(d->lane[15], 4.f);
        }
        for (std::size_t i = 0; i < made.size(); i += 2) Object::Destroy(made[i].Get());
        h->Step();
        for (std::size_t i = 0; i < made.size(); ++i) ASSERT_EQ(static_cast<bool>(made[i]), i % 2 == 1);
    }
}

} // namespace
