// Hostile numbers and nesting in content: each is a content error naming the file and the field,
// never a crash, a wrapped value or an overflowed stack.
#include "engine/content/Json.h"
#include "engine/content/Registry.h"
#include "engine/content/Template.h"
#include "engine/core/Log.h"
#include "engine/runtime/Headless.h"
#include "support/EngineOnTempDir.h"
#include "support/TempContent.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

using namespace engine;

namespace {

// Calls the parser directly, so no engine is booted. A case with no expected text must parse
// without throwing; each other case must throw ContentError with both the document name and the
// expected part in its message. A different exception type would escape the catch and fail the
// test.
TEST(JsonLimits, TextsBeyondTheLimitsAreContentErrorsWithThePlace) {
    struct Case {
        const char* name;
        std::string text;
        const char* expected; // part of the message; nullptr: parses
    };
    const std::string deepArrays = std::string(200000, '[') + std::string(200000, ']');
    // Each round opens an object and an array, so two levels: 32 rounds reach level 64 and the
    // object of round 33 is the first one too deep. This checks that objects and arrays share one
    // count.
    const std::string deepObjects = [] {
        std::string s;
        for (int i = 0; i < 30000; ++i)
            s += "{\"children\": [";
        for (int i = 0; i < 30000; ++i)
            s += "]}";
        return s;
    }();
    // The deep array case expects column 65 because the 65th bracket is the first beyond 64. The
    // messages spell out 64 while the case at the limit uses kMaxJsonDepth, so a change of that
    // constant needs these texts changed too. In the string case the escaped quote does not end
    // the string, so the braces after it must not count either.
    const Case cases[] = {
        {"number beyond a double", R"({"StartMoney": 1e400})", "number overflow"},
        {"negative number beyond a double", R"([-1e380])", "number overflow"},
        {"deep arrays", deepArrays, "doc.json:1:65: nested deeper than 64"},
        {"deep children", deepObjects, "nested deeper than 64"},
        {"at the limit", std::string(kMaxJsonDepth, '[') + std::string(kMaxJsonDepth, ']'), nullptr},
        {"brackets inside strings do not count", "[\"" + std::string(1000, '[') + "\\\"{{{\"]", nullptr},
        {"largest double", R"([1.7976931348623157e308])", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.expected) {
            EXPECT_NO_THROW(ParseJsonText(c.text, "doc.json"));
            continue;
        }
        try {
            ParseJsonText(c.text, "doc.json");
            // Reached only when the parser returned without throwing. The failure is not fatal, so
            // the remaining cases still run.
            ADD_FAILURE() << "accepted";
        } catch (const ContentError& e) {
            EXPECT_NE(std::string(e.what()).find("doc.json"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
        }
    }
}

/// Fields of every numeric type the content reads.
class NumberProbe : public Component {
public:
    CF_COMPONENT_NAME("NumberProbe")
    int i = 0;
    std::uint8_t byte = 0;
    unsigned u = 0;
    long long wide = 0;
    float f = 0;
    double d = 0;
    Vector3 v{};
    void Serialize(Fields& fields) override {
        // The names given here are the keys in the JSON and also the start of the messages
        // expected below, such as "byte: the number 256".
        fields("i", i)("byte", byte)("u", u)("wide", wide)("f", f)("d", d)("v", v);
    }
};
CF_REGISTER_COMPONENT(NumberProbe);

struct ContentLimits : testing_support::EngineOnTempDir {};

// The template itself loads in each case, because a number is only out of range for the type of
// the field that receives it. The refusal comes from Instantiate, which returns null and logs the
// error.
TEST_F(ContentLimits, NumbersOutsideTheFieldsTypeNameTheFileAndField) {
    struct Case {
        const char* fields;
        const char* expected; // nullptr: accepted
    };
    // Several values would look harmless if they wrapped: 4294967314 is 2^32 + 18 and would become
    // 18 in a 32-bit int, and 18446744073709551615 would become -1 in a signed 64-bit field. A
    // whole number written as 3.0 is fine for an int, 2.5 is not.
    const Case cases[] = {
        {R"("i": 4294967314)", "i: the number 4294967314 is outside -2147483648..2147483647"},
        {R"("i": -2147483649)", "i: the number -2147483649 is outside"},
        {R"("i": 1e10)", "i: the number 10000000000.0 is outside"},
        {R"("i": -1e300)", "i: the number"},
        {R"("i": 2147483647)", nullptr},
        {R"("i": 3.0)", nullptr},
        {R"("i": 2.5)", "i: expected a whole number"},
        {R"("byte": 256)", "byte: the number 256 is outside 0..255"},
        {R"("byte": -1)", "byte: the number -1 is outside 0..255"},
        {R"("u": -1)", "u: the number -1 is outside"},
        {R"("wide": 18446744073709551615)", "wide: the number 18446744073709551615 is outside"},
        {R"("wide": 1e19)", "wide: the number"},
        {R"("f": 1e39)", "f: the number 1e+39 is outside the range of a 32-bit float"},
        {R"("f": 3.4e38)", nullptr},
        {R"("d": 1e308)", nullptr},
        {R"("v": [0, 1e39, 0])", "v[1]: the number 1e+39 is outside"},
        {R"("v": {"x": -1e39})", "v.x: the number -1e+39 is outside"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        // A fresh path for each case means the file name looked for in the log can only belong to
        // the case being run.
        const std::string path = "Templates/Numbers" + std::to_string(n++);
        dir.Write(path + ".json", std::string(R"({"name": "N", "components": [{"type": "NumberProbe", )") +
                                      c.fields + "}]}");
        auto t = Template::Load(path);
        ASSERT_TRUE(t);
        LogCapture log;
        GameObject* go = Instantiate(*t);
        if (!c.expected) {
            EXPECT_NE(go, nullptr) << log.Text();
            continue;
        }
        EXPECT_EQ(go, nullptr);
        EXPECT_TRUE(log.Contains(LogLevel::Error, path + ".json")) << log.Text();
        EXPECT_TRUE(log.Contains(LogLevel::Error, c.expected)) << log.Text();
    }
}

// Unlike a number out of range, too much nesting is refused by Load itself, which returns null and
// puts the reason in the string passed to it.
TEST_F(ContentLimits, ATemplateNestedTooDeepIsRefusedWithItsFile) {
    std::string deep = R"({"name": "Root")";
    for (int i = 0; i < 30000; ++i)
        deep += R"(, "children": [{"name": "C")";
    for (int i = 0; i < 30000; ++i)
        deep += "}]";
    deep += "}";
    dir.Write("Templates/Deep.json", deep);
    std::string error;
    EXPECT_EQ(Template::Load("Templates/Deep", &error), nullptr);
    EXPECT_NE(error.find("Deep.json"), std::string::npos) << error;
    EXPECT_NE(error.find("nested deeper than"), std::string::npos) << error;
}

} // namespace
