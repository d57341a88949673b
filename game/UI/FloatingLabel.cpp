/*
 * Builds the "+amount" text and shows short texts through pooled InformationText objects, which
 * run their own animation and give themselves back.
 */
#include "game/UI/FloatingLabel.h"

#include "engine/core/GameObject.h"
#include "game/Pooling/PoolObject.h"
#include "game/Pooling/PoolingSystem.h"
#include "game/UI/Helpers/InformationText.h"
#include "game/Utilities/NumericExtensions.h"

namespace Kaldor::Helpers {

std::string PlusAmountText(const BigInteger& amount) {
    // Appended rather than concatenated: GCC 12 warns about "+" + string in optimised builds.
    std::string text(1, '+');
    text += Extensions::NumericExtensions::ShortenNumber(amount);
    return text;
}

bool ShowFloatingLabel(std::string_view text, engine::Transform* parent, const engine::Vector3& localPosition,
                       const engine::Color& color) {
    auto* pooled = Pooling::PoolingSystem::GetPoolObject("InformationText");
    if (!pooled) return false;
    auto* label = pooled->GetComponent<InformationText>();
    if (!label) {
        // An object without the component has nothing that would end its showing, so it is handed
        // back at once.
        pooled->Deactivate();
        return false;
    }
    // The parent comes first, because Execute sets a local position that is read in the parent's
    // space.
    label->SetParent(parent);
    label->SetColor(color);
    label->Execute(std::string(text), localPosition, true);
    return true;
}

} // namespace Kaldor::Helpers
