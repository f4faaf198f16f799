// Images: PNG files, resources by name, drawing images scaled and with shadows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Pixels.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/SessionSlot.h"
#include "platform/graphics/Context.h"
#include "platform/graphics/ImageContext.h"

using graphics::Color;
using graphics::Image;
using graphics::ImageContext;
using graphics::Point;
using graphics::Rect;
using graphics::Size;

namespace {

// Checks images by drawing or loading small pictures and comparing chosen pixels with colours
// worked out by hand. Most pictures are painted in an ImageContext and taken from it as an Image,
// while others come from PNG files, named resources or raw pixel arrays. The drawing tests paint
// such an image into a second context and probe just inside and just outside the expected edges.
// File tests work in a folder made before each test and deleted after it, and the resource tests
// need both session slots alive while they look up names.
class TempDir : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("trelvo-graphics-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path dir_;
};

// Four quadrants: red, green / blue, half-transparent white.
std::shared_ptr<Image> quadrants(int w, int h) {
    // The context starts clear rather than opaque, so the white quadrant keeps its alpha of 0.5
    // instead of blending with a backdrop.
    ImageContext ctx(Size{float(w), float(h)}, false, 1.0);
    auto& g = ctx.context();
    // Halves are taken as floats, so an odd size would put the borders in mid-pixel; the callers
    // pass even sizes to keep each quadrant one pure colour.
    g.fillRect(Rect(0, 0, w / 2.0f, h / 2.0f), Color::redColor());
    g.fillRect(Rect(w / 2.0f, 0, w / 2.0f, h / 2.0f), Color::greenColor());
    g.fillRect(Rect(0, h / 2.0f, w / 2.0f, h / 2.0f), Color::blueColor());
    g.fillRect(Rect(w / 2.0f, h / 2.0f, w / 2.0f, h / 2.0f), Color{1, 1, 1, 0.5});
    return ctx.image();
}

using PNGTest = TempDir;

TEST_F(PNGTest, WriteThenReadKeepsPixelsAndTranslucency) {
    auto image = quadrants(8, 6);
    const auto path = dir_ / "q.png";
    ASSERT_TRUE(image->writePNG(path));
    auto back = Image::fromPNG(path, 2.0);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->pixelWidth(), 8);
    EXPECT_EQ(back->pixelHeight(), 6);
    // Read at scale 2, 8 x 6 pixels measure 4 x 3 points.
    EXPECT_EQ(back->size(), (Size{4, 3}));
    EXPECT_EQ(cairo_image_surface_get_format(back->cairoSurface()), CAIRO_FORMAT_ARGB32);
    for (auto [x, y] : {std::pair{1, 1}, {6, 1}, {1, 4}, {6, 4}})
        EXPECT_TRUE(pixels::near(*back, x, y, image->pixelAt(x, y), 0.01));
    // Checked against a fixed colour as well, since the loop above only shows that the file agrees
    // with the image it was written from.
    EXPECT_TRUE(pixels::near(*back, 6, 4, Color{1, 1, 1, 0.5}));
}

TEST_F(PNGTest, MissingOrCorruptFilesGiveNoImage) {
    // The temporary stream closes at the end of this statement, so the bytes are on file before
    // fromPNG opens it.
    std::ofstream(dir_ / "bad.png") << "not a png";
    EXPECT_EQ(Image::fromPNG(dir_ / "bad.png"), nullptr);
    EXPECT_EQ(Image::fromPNG(dir_ / "absent.png"), nullptr);
    EXPECT_FALSE(quadrants(2, 2)->writePNG(dir_ / "no-such-folder" / "x.png"));
}

// Resource images are kept by the session; these tests hold the slot a session would.
class ImageNamedTest : public ::testing::Test {
    // Members are built in this order and destroyed in reverse, so the bundle slot outlives the
    // image slot.
    foundation::SessionSlot<foundation::Bundle> bundle_{"main bundle", &foundation::Bundle::makeMain};
    foundation::SessionSlot<graphics::NamedImages> images_{"resource images", &graphics::makeNamedImages};
};

TEST_F(ImageNamedTest, FindsResourcesPreferringDoubleScaleAndCachesThem) {
    for (int level = 0; level <= 4; ++level) {
        const auto name = "level." + std::to_string(level) + ".png";
        auto image = Image::imageNamed(name);
        ASSERT_NE(image, nullptr) << name;
        EXPECT_EQ(image->scale(), 2.0);
        EXPECT_EQ(image->size(), (Size{60, 40}));
        // Compares identity, not content: a second lookup must return the very same image.
        EXPECT_EQ(Image::imageNamed(name), image);
    }
    auto cross = Image::imageNamed("cross.png");
    ASSERT_NE(cross, nullptr);
    EXPECT_EQ(cross->size(), (Size{320, 480}));
    // When the wanted alpha is 0, near ignores red, green and blue, so only the transparency is
    // tested here.
    EXPECT_TRUE(pixels::near(*cross, 0, 0, Color::clearColor()));
    EXPECT_EQ(Image::imageNamed("nothing.png"), nullptr);
    EXPECT_EQ(Image::imageNamed("../CMakeCache.txt"), nullptr);
}

TEST_F(ImageNamedTest, SignalLevelsShowMoreInkAsTheLevelRises) {
    // Each level fills one more bar, so each picture carries more coloured ink than the one below it.
    auto colouredInk = [](const Image& image) {
        double sum = 0;
        for (int y = 0; y < image.pixelHeight(); ++y)
            for (int x = 0; x < image.pixelWidth(); ++x) {
                const Color c = image.pixelAt(x, y);
                // The spread between the strongest and weakest channel is 0 for any grey, black or
                // white, so neutral parts add nothing. A pure red pixel at alpha 0.5 adds 0.5.
                const double saturation = std::max({c.red, c.green, c.blue}) - std::min({c.red, c.green, c.blue});
                sum += c.alpha * saturation;
            }
        return sum;
    };
    // Ink can't be negative, so level 1 always passes this bound and serves as the baseline for
    // level 2.
    double below = -1;
    for (int level = 1; level <= 4; ++level) {
        auto image = Image::imageNamed("level." + std::to_string(level) + ".png");
        ASSERT_NE(image, nullptr);
        const double ink = colouredInk(*image);
        EXPECT_GT(ink, below) << "level " << level;
        below = ink;
    }
}

TEST(FromPixelsTest, CopiesRowsWithTheirStride) {
    // Premultiplied ARGB words, three to a row: two pixels and one of padding, hence the stride of
    // 12 bytes. If the stride were ignored, pixel (0, 1) would show the padding. 0x80808080 has
    // colour equal to alpha, so it reads back as white at about 0.5.
    const std::uint32_t rows[] = {0xffff0000, 0xff00ff00, 0xdeadbeef, 0xff0000ff, 0x80808080, 0xdeadbeef};
    auto image = Image::fromARGB32(2, 2, 12, rows);
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(pixels::near(*image, 0, 0, Color::redColor()));
    EXPECT_TRUE(pixels::near(*image, 1, 0, Color::greenColor()));
    EXPECT_TRUE(pixels::near(*image, 0, 1, Color::blueColor()));
    EXPECT_TRUE(pixels::near(*image, 1, 1, Color{1, 1, 1, 0.5}));
    // Two pixels need 8 bytes, so a stride of 4 must be refused.
    EXPECT_EQ(Image::fromARGB32(2, 2, 4, rows), nullptr);  // stride shorter than a row
}

TEST(FromPixelsTest, WrappedRowsShowInPlaceAndKeepTheirOwnerAlive) {
    auto owner = std::make_shared<std::vector<std::uint32_t>>(
        std::vector<std::uint32_t>{0xffff0000, 0xff00ff00, 0xdeadbeef, 0xff0000ff, 0x80808080, 0xdeadbeef});
    // A weak pointer watches the pixels without keeping them alive itself.
    std::weak_ptr<std::vector<std::uint32_t>> watch = owner;
    auto image = Image::wrappingARGB32(owner, 2, 2, 12, owner->data());
    ASSERT_NE(image, nullptr);
    owner.reset();
    // Fatal on failure, because the checks below would otherwise read freed memory.
    ASSERT_FALSE(watch.expired()) << "the image holds the pixels it shows";
    EXPECT_TRUE(pixels::near(*image, 1, 0, Color::greenColor()));
    EXPECT_TRUE(pixels::near(*image, 0, 1, Color::blueColor()));
    EXPECT_EQ(cairo_image_surface_get_data(image->cairoSurface()),
              reinterpret_cast<unsigned char*>(watch.lock()->data()))
        << "no copy was made";
    image.reset();
    EXPECT_TRUE(watch.expired()) << "the pixels go with the image";
}

TEST(DrawImageTest, ScalesTheWholePictureIntoTheDestination) {
    auto source = quadrants(4, 4);
    ImageContext ctx(Size{40, 40}, false, 1.0);
    // Each source pixel becomes 5 x 5. Target pixel 12 has its centre at 12.5, which maps to (12.5
    // - 10) / 5 = 0.5, the middle of the first source pixel; 27 maps to 3.5, the middle of the
    // last.
    ctx.context().drawImage(*source, Rect(10, 10, 20, 20));
    auto image = ctx.image();
    EXPECT_TRUE(pixels::near(*image, 12, 12, Color::redColor()));
    EXPECT_TRUE(pixels::near(*image, 27, 12, Color::greenColor()));
    EXPECT_TRUE(pixels::near(*image, 12, 27, Color::blueColor()));
    // Edges are crisp: padded, not faded into transparency, and nothing outside the destination.
    EXPECT_TRUE(pixels::near(*image, 10, 10, Color::redColor()));
    EXPECT_TRUE(pixels::near(*image, 29, 10, Color::greenColor()));
    EXPECT_TRUE(pixels::near(*image, 9, 15, Color::clearColor()));
    EXPECT_TRUE(pixels::near(*image, 30, 15, Color::clearColor()));
}

TEST(DrawImageTest, AlphaFadesThePicture) {
    auto source = quadrants(4, 4);
    ImageContext ctx(Size{8, 8}, false, 1.0);
    ctx.context().drawImage(*source, Rect(0, 0, 8, 8), 0.5);
    // The fade lowers alpha only: pixelAt gives colour with the alpha divided out, so red stays 1.
    EXPECT_TRUE(pixels::near(*ctx.image(), 1, 1, Color{1, 0, 0, 0.5}));
}

TEST(DrawImageTest, AspectFillCoversTheDestinationWithoutBars) {
    struct Case {
        int w, h;
        Rect dest;
    } cases[] = {
        {40, 10, Rect(0, 0, 30, 30)},  // wide picture, square destination: sides cropped
        {10, 40, Rect(0, 0, 30, 30)},  // tall picture: top and bottom cropped
        {16, 9, Rect(5, 5, 20, 40)},   // camera-like picture on a portrait screen
    };
    // Covering takes the larger of the two ratios: 40 x 10 into 30 x 30 scales by max(0.75, 3) = 3
    // to 120 x 30, losing 45 at each side.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        ImageContext src(Size{float(c.w), float(c.h)}, false, 1.0);
        src.context().fillRect(Rect(0, 0, float(c.w), float(c.h)), Color::greenColor());
        // For the 9-high picture this mark spans 3.5 to 5.5, so its outer rows blend with green,
        // but evenly, which leaves its centre in place.
        src.context().fillRect(Rect(c.w / 2.0f - 1, c.h / 2.0f - 1, 2, 2), Color::redColor());
        ImageContext ctx(Size{40, 50}, false, 1.0);
        ctx.context().drawImageAspectFill(*src.image(), c.dest);
        auto image = ctx.image();
        const Rect& d = c.dest;
        for (int y = int(d.minY()); y < int(d.maxY()); ++y)
            for (int x = int(d.minX()); x < int(d.maxX()); ++x)
                ASSERT_GT(pixels::alphaAt(*image, x, y), 0.99) << "bar at " << x << "," << y;
        // Where the destination starts at 0 this asks for column -1, so it relies on pixelAt
        // giving clear outside the image.
        EXPECT_TRUE(pixels::near(*image, int(d.minX()) - 1, int(d.midY()), Color::clearColor()));
        EXPECT_TRUE(pixels::near(*image, int(d.midX()), int(d.maxY()), Color::clearColor()));
        // Centred: the picture's red middle lands on the destination's.
        double sumX = 0, sumY = 0, count = 0;
        // Averages pixel centres, hence the added 0.5. Without it the mean would sit half a pixel
        // too low.
        for (int y = 0; y < image->pixelHeight(); ++y)
            for (int x = 0; x < image->pixelWidth(); ++x)
                if (image->pixelAt(x, y).red > 0.5) sumX += x + 0.5, sumY += y + 0.5, ++count;
        // Guards the divisions below against a mark that never appeared.
        ASSERT_GT(count, 0);
        EXPECT_NEAR(sumX / count, d.midX(), 0.75);
        EXPECT_NEAR(sumY / count, d.midY(), 0.75);
    }
}

TEST(ShadowTest, BlurredShadowFallsOutsideTheContentShapedByItsAlpha) {
    // A 20-point square in the middle of a 40-point transparent picture.
    ImageContext content(Size{40, 40}, false, 1.0);
    content.context().fillRect(Rect(10, 10, 20, 20), Color::whiteColor());
    ImageContext ctx(Size{80, 80}, false, 1.0);
    auto& g = ctx.context();
    // Moves the content's square from (10..30) to (20..40).
    g.translate(10, 10);
    g.drawShadowOf(*content.image(), Point{12, 12}, 6, Color::blackColor(), 0.8);
    auto shadow = ctx.image();

    // The square's own place and its offset copy: (20..40) moved by 12 is (32..52).
    EXPECT_TRUE(pixels::near(*shadow, 42, 42, Color{0, 0, 0, 0.8}, 0.03));  // the middle of the shadow
    // Also shows that only the shadow is painted, not the content casting it.
    EXPECT_TRUE(pixels::near(*shadow, 25, 25, Color::clearColor()));        // far from it, inside the content
    const double edge = pixels::alphaAt(*shadow, 54, 42);                   // just outside the offset square
    EXPECT_GT(edge, 0.02);
    // A blurred straight edge has half its full strength at the edge itself, here 0.8 / 2 = 0.4,
    // so any pixel beyond it must be fainter.
    EXPECT_LT(edge, 0.4);
    EXPECT_TRUE(pixels::near(*shadow, 70, 42, Color::clearColor()));
    // Symmetric about the shadow's middle.
    EXPECT_NEAR(pixels::alphaAt(*shadow, 30, 42), pixels::alphaAt(*shadow, 53, 42), 0.02);
    // The centres of pixels 30 and 53 are both 11.5 from the middle at 42.
    EXPECT_NEAR(pixels::alphaAt(*shadow, 42, 30), pixels::alphaAt(*shadow, 42, 53), 0.02);
}

TEST(ShadowTest, ZeroRadiusGivesTheContentsOutlineAndScaleIsInPoints) {
    ImageContext content(Size{10, 10}, false, 2.0);  // 20 x 20 pixels
    content.context().fillRect(Rect(0, 0, 5, 10), Color::whiteColor());
    ImageContext ctx(Size{20, 20}, false, 1.0);
    // The left half, 5 x 10 points, lands on x 5..10 and y 5..15. Were its 10 x 20 pixels taken as
    // points, the shadow would reach x 15 and y 25, and both clear probes below would be red.
    ctx.context().drawShadowOf(*content.image(), Point{5, 5}, 0, Color::redColor(), 1.0);
    auto image = ctx.image();
    EXPECT_TRUE(pixels::near(*image, 7, 10, Color::redColor()));
    EXPECT_TRUE(pixels::near(*image, 12, 10, Color::clearColor()));
    EXPECT_TRUE(pixels::near(*image, 7, 16, Color::clearColor()));
}

}  // namespace
