#pragma once
// A composed frame held to the whole screen drawn afresh, which draws every layer: whatever the compositor
// kept, skipped or redrew only in part must come out the same, byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "platform/graphics/SameBytes.h"
#include "platform/ui/Compositor.h"

namespace whole_screen {

inline void expectComposedFrameIsWholeScreen(double scale, const std::string& what) {
    const auto frame = ui::Compositor::composeScreen(scale);
    const auto whole = ui::Compositor::renderWholeScreen(scale);
    EXPECT_TRUE(same_bytes::same(same_bytes::pictureOf(frame.image->cairoSurface()),
                                 same_bytes::pictureOf(whole->cairoSurface())))
        << what;
}

}  // namespace whole_screen
