// Templates and levels: any text as a template builds an object hierarchy or is refused with a
// content error; never a crash. The seeds are the game's own templates and levels, so mutations
// reach every component's settings.
#include "FuzzSupport.h"
#include "engine/content/Json.h"
#include "engine/content/Template.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::Headless& h = fuzzing::Engine();
    engine::Json json;
    try {
        json = engine::ParseJsonText(std::string(fuzzing::Text(data, size)), "Templates/Fuzz.json");
    } catch (const engine::ContentError&) {
        return 0;
    }
    if (!json.is_object()) return 0;
    const engine::Template t("Templates/Fuzz", std::move(json));
    if (engine::GameObject* go = engine::Instantiate(t)) {
        h.Step(); // Start and one frame of every component
        engine::Object::Destroy(go);
    }
    h.Step();
    return 0;
}
