// Configuration assets (items, recipes, pools, upgrades, sounds, music, vibrations...): any text as
// an asset file loads or is refused with a message naming the file; never a crash.
#include "FuzzSupport.h"
#include "engine/content/Resources.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::Engine();
    fuzzing::WriteFile(fuzzing::ContentRoot() / "Resources" / "Fuzz" / "Asset.json", fuzzing::Text(data, size));
    engine::Resources::ClearCache();
    std::string error;
    engine::Resources::LoadAsset("Fuzz/Asset", &error);
    return 0;
}
