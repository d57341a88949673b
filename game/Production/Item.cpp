/*
 * Loads one kind of item from content and checks that it agrees with its template. Validate reads
 * the template's JSON directly, without building an object, and reports each problem against the
 * content field it comes from.
 */
#include "game/Production/Item.h"

CF_REGISTER_ASSET(Item);

void Item::Serialize(engine::Fields& f) {
    f("key", key)("templateObject", templateObject)("title", title);
}

void Item::Validate(engine::Fields& f) {
    if (key.empty()) f.Fail(f.Child("key"), "must not be empty");
    if (!templateObject) f.Fail(f.Child("templateObject"), "must name the item's template");
    const engine::Json& root = templateObject->Data();
    // A root built from another template is checked when that one is; only plain roots here.
    if (!root.is_object() || root.contains("template")) return;
    // Only components listed on the root count; children are not searched.
    bool hasItemObject = false;
    bool hasStackObject = false;
    if (auto comps = root.find("components"); comps != root.end() && comps->is_array()) {
        for (const auto& c : *comps) {
            if (!c.is_object()) continue;
            const auto type = c.value("type", std::string());
            if (type == "ItemObject") hasItemObject = true;
            if (type == "StackObject") {
                hasStackObject = true;
                const auto sk = c.find("stackKey");
                // A missing or non-text stackKey reads as empty, so it fails the comparison with a
                // key that is set.
                const std::string stackKey = (sk != c.end() && sk->is_string()) ? sk->get<std::string>() : "";
                if (stackKey != key)
                    f.Fail(f.Child("templateObject"), templateObject->Path() +
                                                          ": the StackObject's stackKey \"" + stackKey +
                                                          "\" differs from the item key \"" + key + "\"");
            }
        }
    }
    // Decided after the loop, since the components may be listed in any order.
    if (!hasItemObject)
        f.Fail(f.Child("templateObject"), templateObject->Path() + ": the root has no ItemObject");
    if (!hasStackObject)
        f.Fail(f.Child("templateObject"), templateObject->Path() + ": the root has no StackObject");
}
