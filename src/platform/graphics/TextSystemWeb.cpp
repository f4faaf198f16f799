// The browser's text system: the fonts of the session; the text itself is the canvas's (FontWeb.cpp).
#include "platform/graphics/TextSystem.h"

#include "platform/foundation/SessionSlot.h"

namespace graphics {

struct TextSystem::Backend {};

TextSystem::TextSystem() : backend_(std::make_unique<Backend>()) {}

TextSystem::~TextSystem() = default;

TextSystem::Backend& TextSystem::backend() { return *backend_; }

void TextSystem::prepare() {}

TextSystem& TextSystem::current() { return foundation::SessionSlot<TextSystem>::current(); }

std::shared_ptr<TextSystem> makeTextSystem() { return std::make_shared<TextSystem>(); }

}  // namespace graphics
