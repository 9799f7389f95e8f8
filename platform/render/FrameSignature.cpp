/*
 * Folds canvases into one 64-bit hash by walking each object tree depth first and mixing in what
 * it finds. Of starts a fresh hash per call, so no state passes from one frame to the next. The
 * float and pointer overloads of Add widen their value and hand it to the integer one, which does
 * the hashing. The order of the calls is part of the result: the same values met in another order
 * give another digest.
 */
#include "render/FrameSignature.h"

#include <bit>
#include <functional>
#include <string_view>

#include "engine/GameObject.h"
#include "ui/ColorModifier.h"
#include "ui/Image.h"
#include "ui/InputField.h"
#include "ui/RectMask.h"
#include "ui/Text.h"

namespace render {

std::uint64_t FrameSignature::Of(const std::vector<ui::Canvas*>& canvases) {
  FrameSignature signature;
  for (const ui::Canvas* canvas : canvases) {
    if (canvas == nullptr || !canvas->IsAlive() || !canvas->isActiveAndEnabled()) continue;
    signature.Add(static_cast<std::uint64_t>(canvas->sortingOrder()));
    signature.Add(canvas->scaleFactor());
    signature.AddObject(canvas->gameObject());
  }
  return signature.hash_;
}

void FrameSignature::Add(std::uint64_t value) {
  // FNV-1a over the value's bytes.
  for (int i = 0; i < 8; ++i) {
    // The lowest byte goes in first: 0x0102 feeds 0x02, then 0x01, then six zero bytes, each
    // changing the hash through the multiplication.
    hash_ ^= (value >> (i * 8)) & 0xFF;
    hash_ *= 1099511628211ull;
  }
}

// The bit pattern is hashed, so 0.0 and -0.0 count as different values.
void FrameSignature::Add(float value) { Add(static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(value))); }

void FrameSignature::Add(const void* pointer) { Add(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(pointer))); }

void FrameSignature::AddObject(const engine::GameObject& object) {
  // Returning here leaves out the whole subtree, since children are reached only through their
  // parent.
  if (!object.IsAlive() || !object.activeInHierarchy()) return;
  const engine::Rect rect = object.transform().worldRect();
  Add(rect.x), Add(rect.y), Add(rect.width), Add(rect.height);
  Add(object.transform().localEulerAngles().z);
  for (const auto& component : object.components()) {
    if (!component->IsAlive() || !component->enabled()) continue;
    if (const auto* image = dynamic_cast<const ui::Image*>(component.get())) {
      const engine::Color c = image->drawnColor();
      // The leading numbers 1 to 6 tell the component kinds apart. The sprite goes in by address,
      // without reading its pixels.
      Add(std::uint64_t{1}), Add(static_cast<const void*>(image->sprite()));
      // Packs four settings into one word. Type 1, method 2, origin 3 with the aspect kept gives
      // 65536 + 512 + 6 + 1 = 66055. The fields stay apart while the origin is below 128 and the
      // method below 256.
      Add(static_cast<std::uint64_t>(image->type()) << 16 | static_cast<std::uint64_t>(image->fillMethod()) << 8 |
          static_cast<std::uint64_t>(image->fillOrigin()) << 1 | (image->preserveAspect() ? 1u : 0u));
      Add(image->fillAmount()), Add(c.r), Add(c.g), Add(c.b), Add(c.a);
    } else if (const auto* text = dynamic_cast<const ui::Text*>(component.get())) {
      const engine::Color c = text->drawnColor();
      Add(std::uint64_t{2});
      Add(static_cast<std::uint64_t>(std::hash<std::string_view>{}(text->text())));
      Add(static_cast<std::uint64_t>(text->fontSize()) << 16 | static_cast<std::uint64_t>(text->alignment()) << 2 |
          (text->bold() ? 2u : 0u) | (text->wrap() ? 1u : 0u));
      Add(text->lineSpacing()), Add(c.r), Add(c.g), Add(c.b), Add(c.a);
    } else if (const auto* modifier = dynamic_cast<const ui::ColorModifier*>(component.get())) {
      Add(std::uint64_t{3});
      for (float along : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
        const engine::Color f = modifier->FactorAt(along);
        Add(f.r), Add(f.g), Add(f.b), Add(f.a);
      }
    } else if (const auto* field = dynamic_cast<const ui::InputField*>(component.get())) {
      Add(field->isFocused() ? std::uint64_t{5} : std::uint64_t{4});
    } else if (dynamic_cast<const ui::RectMask*>(component.get()) != nullptr) {
      Add(std::uint64_t{6});
    }
  }
  // The count includes inactive children, which add nothing themselves when the loop visits them.
  Add(static_cast<std::uint64_t>(object.childCount()));
  for (std::size_t i = 0; i < object.childCount(); ++i) AddObject(object.child(i));
}

}  // namespace render
