// Fields read well-formed values without building their path (the codecs' TryRead); whatever
// the content holds, the result must be what the careful read gives: the same value, bit for bit,
// or the same message.
#include "engine/content/Fields.h"
#include "engine/content/Json.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace engine;

namespace {

// Side leaves a gap, so 2 lies between its values without being one of them. Plain gets no name
// table, which covers enums read without names.
enum class Side { Left = 0, Right = 1, Up = 4 };
enum class Plain { A = 0, B = 1 };

} // namespace

CF_ENUM_NAMES(Side, {"Left", Side::Left}, {"Right", Side::Right}, {"Up", Side::Up});

namespace {

// The value is kept even when the read failed, so the comparison also covers what a refused read
// leaves in the field.
template <class T> struct Outcome {
    T value;
    std::string error;
};

/// Through Fields, as a component's Serialize reads it.
template <class T> Outcome<T> ThroughFields(const Json& field, const T& start) {
    // Fields reads by key, so the bare value is wrapped in an object with one key. The key, entry
    // path and file name must match those in Careful, or the messages would differ for that reason
    // alone.
    const Json entry = {{"field", field}};
    ContentContext ctx("Templates/Probe.json");
    Fields f(entry, "Probe.components[0](Probe)", ctx, ReferenceScope{});
    Outcome<T> o{start, {}};
    try {
        f("field", o.value);
    } catch (const ContentError& e) {
        o.error = e.what();
    }
    return o;
}

/// The codec's careful read alone, told where the value is.
template <class T> Outcome<T> Careful(const Json& field, const T& start) {
    const Json entry = {{"field", field}};
    ContentContext ctx("Templates/Probe.json");
    Fields f(entry, "Probe.components[0](Probe)", ctx, ReferenceScope{});
    Outcome<T> o{start, {}};
    try {
        // Calls the codec directly and hands it the finished path, so the quick attempt made
        // through Fields plays no part in this result.
        FieldCodec<T>::Read(entry.at("field"), o.value, f, f.Child("field"));
    } catch (const ContentError& e) {
        o.error = e.what();
    }
    return o;
}

// Compares bytes rather than using ==, so 0.0 and -0.0 count as different. Strings and vectors own
// their data elsewhere and are compared by content; the check for empty keeps memcmp away from a
// data pointer that may be null. A new type with padding or owned memory needs its own branch.
template <class T> bool SameBits(const T& a, const T& b) {
    if constexpr (std::is_same_v<T, std::string>)
        return a == b;
    else if constexpr (std::is_same_v<T, std::vector<float>> || std::is_same_v<T, std::vector<int>>)
        return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(a[0])) == 0);
    else
        return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Both reads begin from the same start value. Pick one that the texts do not produce, such as 7
// for int, so that a field left untouched can be told from one that was written.
template <class T> void ExpectSameAsCareful(const char* type, const T& start, std::initializer_list<const char*> texts) {
    for (const char* text : texts) {
        SCOPED_TRACE(std::string(type) + " from " + text);
        const Json field = Json::parse(text);
        const Outcome<T> quick = ThroughFields(field, start);
        const Outcome<T> careful = Careful(field, start);
        EXPECT_EQ(quick.error, careful.error);
        EXPECT_TRUE(SameBits(quick.value, careful.value)) << "the value read differs";
    }
}

// The texts mix good and bad values, and the test does not say which are which: it only demands
// that both reads agree on value and message.
TEST(FieldsQuickRead, EveryValueReadsAsTheCarefulReadGivesIt) {
    ExpectSameAsCareful<bool>("bool", false, {"true", "false", "1", "null", R"("true")"});
    ExpectSameAsCareful<int>("int", 7, {"5", "-3", "2147483647", "2147483648", "-2147483649", "4294967314", "3.0",
                                        "2.5", "1e10", R"("5")", "true", "[1]"});
    ExpectSameAsCareful<std::uint8_t>("uint8", 9, {"0", "255", "256", "-1", "18446744073709551615"});
    ExpectSameAsCareful<unsigned>("unsigned", 9, {"4294967295", "4294967296", "-1", "0"});
    ExpectSameAsCareful<long long>("long long", 9, {"9223372036854775807", "18446744073709551615", "-9223372036854775808", "1e19"});
    // 1e-50 is too small for a float and 1e39 too large, while -0.0 shows whether the sign of zero
    // survives.
    ExpectSameAsCareful<float>("float", 0.25f, {"1.5", "-0.0", "3", "1e39", "-1e39", "3.4e38", "1e-50", R"("1")", "null"});
    ExpectSameAsCareful<double>("double", 0.25, {"1e308", "-2.5", "7", "[]"});
    ExpectSameAsCareful<std::string>("string", "before", {R"("text")", R"("")", "3", "null", R"(["a"])"});
    ExpectSameAsCareful<Side>("named enum", Side::Up, {"0", "1", "4", "2", "-1", R"("Right")", R"("Down")", R"("right")", "1.0", "true"});
    ExpectSameAsCareful<Plain>("enum", Plain::B, {"0", "1", "9", R"("A")"});
    // In [1, "2"] the first element is good and the second is not. If only one of the reads stored
    // x before refusing, the values would be {1, 9} against {9, 9} and the test would fail.
    ExpectSameAsCareful<Vector2>("Vector2", Vector2{9, 9}, {"[1, 2]", "[1]", "[1, 2, 3]", R"([1, "2"])", "[1e39, 0]", R"({"x": 1})", "3"});
    ExpectSameAsCareful<Vector3>("Vector3", Vector3{9, 9, 9}, {"[1, 2.5, -3]", "[0, 1e39, 0]", R"({"x": 1, "z": 2})", R"({"x": -1e39})",
                                                               R"({"q": 1})", "[1, null, 3]", R"("1,2,3")"});
    ExpectSameAsCareful<Vector4>("Vector4", Vector4{9, 9, 9, 9}, {"[1, 2, 3, 4]", "[1, 2, 3]", "[1, 2, 3, true]"});
    ExpectSameAsCareful<Quaternion>("Quaternion", Quaternion{1, 0, 0, 0}, {"[0, 90, 0]", "[12.5, -30, 181]", "[0, 90]",
                                                                          R"({"y": 45})", "[0, 1e39, 0]", "null"});
    // "#FF80 0" and "#+F8000" have the right length but hold a space or a plus sign, which number
    // parsers like strtol accept in front of digits.
    ExpectSameAsCareful<Color>("Color", Color{0.5f, 0.5f, 0.5f, 0.5f},
                               {R"("#FF8000")", R"("#ff800080")", R"("#GG0000")", R"("#FF80")", R"("FF8000")", R"("#FF80 0")",
                                R"("#+F8000")", "[1, 0.5, 0]", "[1, 0.5, 0, 0.25]", R"([1, "a", 0])", "[1, 2]", "[1e39, 0, 0]",
                                "3"});
    ExpectSameAsCareful<std::vector<float>>("list of floats", {4.f}, {"[1, 2.5]", "[]", R"([1, "x", 3])", "[1e39]", "1"});
    ExpectSameAsCareful<std::vector<int>>("list of ints", {4}, {"[1, 2]", "[1, 2.5]", "[4294967296]"});
}

} // namespace

namespace {

// An entry reads any number of fields; the keys it read are kept first in place, then in a list.
// Whatever the count, every key read counts as known and the one key left unread is reported.
TEST(FieldsKnownKeys, EveryKeyReadIsKnownHoweverManyThereAre) {
    // The counts step over 16 one at a time and end past 32. An unread of -1 means every key is
    // read, and one equal to count means an extra key is added. Small counts repeat some choices,
    // which does no harm.
    for (int count : {0, 1, 15, 16, 17, 33}) {
        for (int unread : {-1, 0, count / 2, count - 1, count}) {
            if (unread >= count && unread != count) continue;
            SCOPED_TRACE("count " + std::to_string(count) + ", unread " + std::to_string(unread));
            Json entry = Json::object();
            // Keys sorted as the object stores them, so the index is also the read order.
            auto key = [](int i) {
                // Starting at 1000 keeps the keys equally long, so text order is number order:
                // k1009 comes before k1010, whereas k9 would sort after k10.
                std::string k = "k" + std::to_string(1000 + i);
                return k;
            };
            for (int i = 0; i < count; ++i) entry[key(i)] = i;
            if (unread == count) entry[key(count)] = -1; // an extra key nobody reads
            ContentContext ctx("Templates/Probe.json");
            Fields f(entry, "Probe", ctx, ReferenceScope{});
            int sum = 0;
            for (int i = 0; i < count; ++i) {
                if (i == unread) continue;
                int v = 0;
                f(key(i), v);
                sum += v;
            }
            std::string error;
            try {
                // Must come after the reads, since a key counts as known only once it has been
                // read.
                f.CheckUnknown();
            } catch (const ContentError& e) {
                error = e.what();
            }
            if (unread < 0) {
                EXPECT_EQ(error, "");
                // Each value equals its index, so the sum proves that each key gave its own value:
                // 33 keys give 528.
                EXPECT_EQ(sum, count * (count - 1) / 2);
            } else {
                // With 16 keys and the middle one skipped, the message must contain "Probe.k1008:
                // unknown field".
                EXPECT_NE(error.find("Probe." + key(unread) + ": unknown field"), std::string::npos) << error;
            }
        }
    }
}

} // namespace
