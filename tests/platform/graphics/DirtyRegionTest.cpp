// A region's bands: each box covers the spans of its rows, the ends taken eight spans at a time (AVX2) or four
// (SSE2) with a scalar tail, so every band height and every row range (whole steps, tails, untouched rows between) must
// give the boxes a row-by-row union gives. Spans added as a list widen the rows' range from the first and the last span
// that adds anything, so lists that start or end off the buffer or with empty spans must add what span-by-span
// adding does, and so must a painter's list of spans within the buffer.
#include "platform/graphics/DirtyRegion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <vector>

namespace {

TEST(DirtyRegionBands, EachBandIsTheUnionOfItsRowsSpans) {
    constexpr int kW = 300, kH = 120;
    std::mt19937 random(7);
    for (int round = 0; round < 800; ++round) {
        graphics::allowDirtyRegionAvx2(round % 2 == 0);  // eight spans at a time where the processor can, or four
        graphics::DirtyRegion region(kW, kH);
        std::vector<int> x0(kH, INT_MAX), x1(kH, INT_MIN);
        // A few rows touched, some spans reaching past either side (clipped), most rows left untouched.
        const int touched = static_cast<int>(random() % 40);
        for (int i = 0; i < touched; ++i) {
            const int y = static_cast<int>(random() % kH);
            const int a = static_cast<int>(random() % (kW + 40)) - 20;
            const int b = a + static_cast<int>(random() % 60);
            region.addRowSpan(y, a, b);
            const int ca = std::max(a, 0), cb = std::min(b, kW);
            if (ca < cb) x0[y] = std::min(x0[y], ca), x1[y] = std::max(x1[y], cb);
        }
        for (const int rows : {1, 3, 4, 7, 9, 13, 17, 32, 200}) {
            int first = kH, end = 0;
            for (int y = 0; y < kH; ++y)
                if (x0[y] < x1[y]) first = std::min(first, y), end = y + 1;
            std::vector<graphics::PixelBox> expected;
            for (int y0 = first; y0 < end; y0 += rows) {
                graphics::PixelBox b{INT_MAX, y0, INT_MIN, std::min(y0 + rows, end)};
                for (int y = b.y0; y < b.y1; ++y) b.x0 = std::min(b.x0, x0[y]), b.x1 = std::max(b.x1, x1[y]);
                if (!b.empty()) expected.push_back(b);
            }
            const auto got = region.bands(rows);
            ASSERT_EQ(got.size(), expected.size()) << "round " << round << ", rows " << rows;
            for (std::size_t i = 0; i < got.size(); ++i) {
                EXPECT_EQ(got[i].x0, expected[i].x0) << "round " << round << ", rows " << rows << ", band " << i;
                EXPECT_EQ(got[i].x1, expected[i].x1) << "round " << round << ", rows " << rows << ", band " << i;
                EXPECT_EQ(got[i].y0, expected[i].y0) << "round " << round << ", rows " << rows << ", band " << i;
                EXPECT_EQ(got[i].y1, expected[i].y1) << "round " << round << ", rows " << rows << ", band " << i;
            }
        }
    }
    graphics::allowDirtyRegionAvx2(true);
}

TEST(DirtyRegionBands, AListOfSpansAddsWhatEachSpanAddsOnItsOwn) {
    struct RowSpan {
        int y, x0, x1;
    };
    constexpr int kW = 200, kH = 90;
    std::mt19937 random(11);
    // A list as anyone gives it (rows and columns beyond the buffer), and one as a painter gives it (within the
    // buffer), both with empty spans among them.
    for (const bool inside : {false, true}) {
        for (int round = 0; round < 400; ++round) {
            graphics::DirtyRegion listed(kW, kH), oneByOne(kW, kH);
            // Some rows touched before, as a picture's earlier drawing would have.
            for (int i = 0; i < 3; ++i) {
                const int y = static_cast<int>(random() % kH), x = static_cast<int>(random() % kW);
                listed.addRowSpan(y, x, x + 5);
                oneByOne.addRowSpan(y, x, x + 5);
            }
            const int margin = inside ? 0 : 15;
            std::vector<RowSpan> spans;
            for (int y = static_cast<int>(random() % (kH + margin)) - margin; y < kH + margin && spans.size() < 40;
                 y += static_cast<int>(random() % 4)) {
                if (y < 0 && inside) continue;
                const int kind = static_cast<int>(random() % 4);
                int a = static_cast<int>(random() % (kW + 40)) - 20;
                int b = kind == 0   ? a - static_cast<int>(random() % 5)
                        : kind == 1 ? -3
                                    : a + 1 + static_cast<int>(random() % 50);
                if (inside) a = std::clamp(a, 0, kW), b = std::clamp(b, 0, kW);
                spans.push_back({y, a, b});
                oneByOne.addRowSpan(y, a, b);
            }
            if (inside)
                listed.addInsideRowSpans(spans);
            else
                listed.addRowSpans(spans);
            ASSERT_EQ(listed.empty(), oneByOne.empty()) << "round " << round << ", inside " << inside;
            const auto got = listed.bands(1), expected = oneByOne.bands(1);
            ASSERT_EQ(got.size(), expected.size()) << "round " << round << ", inside " << inside;
            for (std::size_t i = 0; i < got.size(); ++i) {
                EXPECT_EQ(got[i].y0, expected[i].y0) << "round " << round << ", band " << i << ", inside " << inside;
                EXPECT_EQ(got[i].x0, expected[i].x0) << "round " << round << ", band " << i << ", inside " << inside;
                EXPECT_EQ(got[i].x1, expected[i].x1) << "round " << round << ", band " << i << ", inside " << inside;
            }
        }
    }
}

}  // namespace
