/*
 * Writes small JSON layouts to a temporary folder, loads them for a controller, and checks what
 * comes back: the view tree, the bound outlets, the actions a tap runs, or the exact error text.
 * The controller publishes tables of outlets and actions, and the loader matches the names in the
 * JSON against them. A simulated phone must exist before a load, since the root view takes the
 * screen's bounds and the children's frames are worked out from it. The frame tests build their
 * own phones, to load the same file on two screen sizes.
 */
#include "platform/ui/LayoutLoader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "devices/sim/SimDevice.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/SimPhone.h"

namespace {

using testing_support::SimPhone;

// A screen with one outlet of each kind the errors need and one required and one optional action.
class TestScreen : public ui::ViewController, public ui::TextViewDelegate {
public:
    // These stay null until a load succeeds, which is how the failure test tells that nothing was
    // bound.
    std::shared_ptr<ui::ImageView> cross;
    std::shared_ptr<ui::Label> title;
    std::shared_ptr<ui::Button> go;
    std::vector<std::string> calls;  // "action:sender identifier"

    // The third argument is the type name that error messages quote, as in "must be a Label, not a
    // ImageView".
    std::vector<ui::Outlet> outlets() override {
        return {ui::outlet("cross", cross, "ImageView"), ui::outlet("title", title, "Label"),
                ui::outlet("go", go, "Button")};
    }
    std::vector<ui::ActionSlot> actions() override {
        // The inner function copies `name`, because `record` has returned by the time a control
        // fires. It holds `this` as a bare pointer, so a slot does not keep the screen alive, and
        // it must not run once the screen is gone.
        auto record = [this](std::string name) {
            return [this, name](const std::shared_ptr<ui::View>& sender) {
                calls.push_back(name + ":" + sender->identifier());
            };
        };
        // The trailing false marks "later" as optional: a layout may leave it out, while one
        // without "start" is rejected.
        return {{"start", record("start")}, {"later", record("later"), false}};
    }
};

// The options take effect when a SimPhone is built from them, so a test that needs another screen
// size builds another phone.
sim::SimDevice::Options screenOf(double width, double height) {
    sim::SimDevice::Options options;
    options.screenWidth = width;
    options.screenHeight = height;
    return options;
}

// A screen that binds nothing, for frames.
class EmptyScreen : public ui::ViewController {};

// Each test gets a fresh phone and folder. The phone is made with its default options, and the
// expected numbers in these tests rely on its screen being 320 x 480.
class LayoutLoaderTest : public ::testing::Test {
protected:
    // The stream is a temporary, so the file is flushed and closed before the path is returned and
    // a load can read it at once. A second call with the same name overwrites the file and returns
    // the same path.
    std::filesystem::path write(const std::string& json, const std::string& name = "Test.json") {
        const auto path = folder_.path() / name;
        std::ofstream(path) << json;
        return path;
    }

    // The children of a good TestScreen layout; `extra` is spliced in as further children.
    static std::string goodLayout(const std::string& extra = "") {
        // `extra` follows the last child directly, so it must start with a comma when it is not
        // empty. Tests count on the order here: the four children become subviews 0 to 3, and
        // anything spliced in comes after them.
        return R"({"backgroundColor": "#102030",
  "children": [
    {"type": "ImageView", "outlet": "cross", "frame": {"centerX": 0, "width": 120, "centerY": -30, "height": 120}, "image": "indicator.png"},
    {"type": "Label", "outlet": "title", "frame": {"left": 10, "right": 10, "top": 10, "height": 30}, "text": "Trelvo",
     "font": {"name": "HelveticaNeue-Bold", "size": 20}, "textColor": "#FFFFFF80", "alignment": "center"},
    {"type": "Button", "outlet": "go", "action": "start", "frame": {"left": 12, "width": "50%", "bottom": 60, "height": 44}, "text": "Start"},
    {"type": "Button", "action": "later", "frame": {"right": 12, "width": 80, "bottom": 60, "height": 44}, "text": "Later"})" +
               extra + "]}";
    }

    SimPhone phone_;
    sim::TemporaryFolder folder_;
};

// Most cases put the fault in the last child, after good children for all three outlets. A loader
// that bound outlets as it met them would have set some by then, so this also checks that binding
// waits until the whole layout has proved good.
TEST_F(LayoutLoaderTest, RejectsBadLayoutsNamingFileAndPlaceAndLeavesTheOwnerUnbound) {
    const std::string cross =
        R"({"type": "ImageView", "outlet": "cross", "frame": {"left": 0, "top": 0, "width": 10, "height": 10}})";
    const std::string title =
        R"({"type": "Label", "outlet": "title", "frame": {"left": 0, "top": 0, "width": 10, "height": 10}})";
    const std::string go =
        R"({"type": "Button", "outlet": "go", "action": "start", "frame": {"left": 0, "top": 0, "width": 10, "height": 10}})";
    auto layout = [](std::vector<std::string> children) {
        std::string text = "{\"children\": [";
        for (std::size_t i = 0; i < children.size(); ++i) text += (i ? ",\n" : "\n") + children[i];
        return text + "]}";
    };
    // `message` is the expected text after the file name: line, column, the place in the tree,
    // then the reason.
    struct Case {
        std::string what, json, message;
    };
    // Columns count from 1 and point at the offending value, or at the key when the key itself is
    // unknown. In {"type": "View", "outlet": "foo"} the value "foo" starts at column 28, hence
    // 5:28. A missing outlet or action belongs to no single child, so it is reported at the root
    // object, 1:1. The negative width in the narrow frame case is 320 - 200 - 200 = -80.
    const Case cases[] = {
        {"missing outlet", layout({cross, go}), "1:1: missing outlet \"title\""},
        {"unknown outlet",
         layout({cross, title, go, R"({"type": "View", "outlet": "foo", "frame": {"width": 5, "height": 5}})"}),
         "5:28: children[3].outlet: unknown outlet \"foo\""},
        {"outlet bound twice", layout({cross, title, go, title}),
         "5:29: children[3].outlet: outlet \"title\" is bound twice"},
        {"wrong type",
         layout({cross, R"({"type": "ImageView", "outlet": "title", "frame": {"width": 5, "height": 5}})", go}),
         "3:33: children[1].outlet: outlet \"title\" must be a Label, not a ImageView"},
        {"unknown action",
         layout({cross, title, go, R"({"type": "Button", "action": "bar", "frame": {"width": 5, "height": 5}})"}),
         "5:30: children[3].action: unknown action \"bar\""},
        {"missing action",
         layout({cross, title,
                 R"({"type": "Button", "outlet": "go", "action": "later", "frame": {"width": 5, "height": 5}})"}),
         "1:1: missing action \"start\""},
        {"bad JSON", "{\"children\": [\n  {\"type\": \"View\",\n   \"frame\" {}}]}",
         "3:12: children[0].frame: unexpected '{'; expected ':'"},
        {"unknown key",
         layout({cross,
                 R"({"type": "Label", "outlet": "title", "colour": "#FFFFFF", "frame": {"width": 5, "height": 5}})",
                 go}),
         "3:38: children[1]: unknown key \"colour\" for a Label"},
        {"key of another type",
         layout({cross, title, go, R"({"type": "Label", "placeholder": "x", "frame": {"width": 5, "height": 5}})"}),
         "5:19: children[3]: unknown key \"placeholder\" for a Label"},
        {"wrong JSON type",
         layout({cross,
                 R"({"type": "Label", "outlet": "title", "font": {"size": "big"}, "frame": {"width": 5, "height": 5}})",
                 go}),
         "3:55: children[1].font.size: must be a number, not the string \"big\""},
        {"bad colour",
         layout({cross, title, go,
                 R"({"type": "View", "backgroundColor": "#12345", "frame": {"width": 5, "height": 5}})"}),
         "5:37: children[3].backgroundColor: expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", not \"#12345\""},
        {"unknown type", layout({cross, title, go, R"({"type": "Slider", "frame": {"width": 5, "height": 5}})"}),
         "5:10: children[3].type: unknown view type \"Slider\""},
        {"overfull frame axis",
         layout({cross, title, go, R"({"type": "View", "frame": {"left": 1, "width": 5, "right": 1, "height": 5}})"}),
         "5:27: children[3].frame: give two of left, width and right, or width alone or with centerX"},
        {"bad relative length",
         layout({cross, title, go, R"({"type": "View", "frame": {"left": "20% + ", "width": 5, "height": 5}})"}),
         "5:36: children[3].frame.left: expected points, or a percentage such as \"25%\" or \"25% + 10\", not \"20% + "
         "\""},
        {"frame too narrow for the screen",
         layout({cross, title, go, R"({"type": "View", "frame": {"left": 200, "right": 200, "height": 5}})"}),
         "5:27: children[3].frame: the frame's size comes out negative (-80 x 5) in a parent of 320 x 480"},
        {"nested place",
         layout({cross, title, go,
                 R"({"type": "View", "frame": {"width": 5, "height": 5}, "children": [{"type": "View"}]})"}),
         "5:67: children[3].children[0]: missing \"frame\""},
        {"missing image",
         layout(
             {cross, title, go, R"({"type": "ImageView", "image": "nope.png", "frame": {"width": 5, "height": 5}})"}),
         "5:32: children[3].image: no image resource \"nope.png\""},
        {"number beyond a double",
         layout({cross, title, go, R"({"type": "View", "alpha": 1e400, "frame": {"width": 5, "height": 5}})"}),
         "5:27: children[3].alpha: 1e400 is beyond the range of a number (about 1.8e308)"},
        {"frame on the root", R"({"frame": {"width": 5, "height": 5}, "children": []})",
         "1:11: frame: the root view's frame is the screen's bounds; remove \"frame\""},
    };
    // A new owner for each case keeps one case's bindings from showing up in the next.
    for (const auto& c : cases) {
        auto owner = std::make_shared<TestScreen>();
        const auto file = write(c.json);
        try {
            ui::loadLayoutFile(file, *owner);
            // Reached only when the load did not throw. An exception of another type is not caught
            // here and fails the test as a whole.
            ADD_FAILURE() << c.what << ": loaded";
        } catch (const ui::LayoutError& e) {
            // The whole text is compared, file name included, so a change to a message's wording
            // or position must be made in the table too.
            EXPECT_EQ(std::string(e.what()), file.string() + ":" + c.message) << c.what;
        }
        // Checked after the catch, since the owner outlives the failed load and a caller could go
        // on using it.
        EXPECT_FALSE(owner->cross || owner->title || owner->go) << c.what << ": a failed load bound outlets";
    }
}

TEST_F(LayoutLoaderTest, TextViewDelegateMustBeTheOwnerAndTheOwnerMustBeOne) {
    const std::string json =
        R"({"children": [{"type": "TextView", "delegate": "owner", "frame": {"width": 5, "height": 5}}]})";
    // This controller has no outlets or actions, so the delegate is the one thing the load can
    // object to.
    auto owner = std::make_shared<EmptyScreen>();
    try {
        ui::loadLayoutFile(write(json), *owner);
        ADD_FAILURE() << "loaded";
    } catch (const ui::LayoutError& e) {
        // Writing again just yields the path: the name is the same, so it is the file the error
        // was raised for. Column 48 is where the value "owner" starts.
        EXPECT_EQ(std::string(e.what()),
                  write(json).string() + ":1:48: children[0].delegate: ViewController is not a text view delegate");
    }

    auto delegate = std::make_shared<TestScreen>();
    // TestScreen's required outlets and action must be present for the load to succeed, so the
    // text view is added to the good layout. Being spliced in last, it is the root's last subview.
    const std::string withOutlets =
        goodLayout(R"(, {"type": "TextView", "delegate": "owner", "frame": {"width": 5, "height": 5}})");
    auto root = ui::loadLayoutFile(write(withOutlets), *delegate);
    auto textView = std::dynamic_pointer_cast<ui::TextView>(root->subviews().back());
    // Stops the test here on a null pointer, which the next line would dereference.
    ASSERT_NE(textView, nullptr);
    // The delegate base sits at its own address within TestScreen, so the owner is converted to
    // that base before the pointers are compared.
    EXPECT_EQ(textView->delegate(), std::static_pointer_cast<ui::TextViewDelegate>(delegate));
}

TEST_F(LayoutLoaderTest, MissingLayoutIsAnError) {
    auto owner = std::make_shared<TestScreen>();
    // A layout looked up by name and a file given by path must both fail with LayoutError, so
    // callers have one type to catch.
    EXPECT_THROW(ui::loadLayout("NoSuchLayout", *owner), ui::LayoutError);
    // "ViewController" alone is the name of an existing layout; with a path in front of it the
    // lookup must still fail.
    EXPECT_THROW(ui::loadLayout("../ViewController", *owner), ui::LayoutError);
    EXPECT_THROW(ui::loadLayoutFile(folder_.path() / "absent.json", *owner), ui::LayoutError);
}

TEST_F(LayoutLoaderTest, GoodLayoutBindsOutletsAndATapRunsTheActionThroughHitTesting) {
    auto owner = std::make_shared<TestScreen>();
    auto root = ui::loadLayoutFile(write(goodLayout()), *owner);

    // The layout gives the root no frame; it takes the bounds of the simulated screen.
    EXPECT_EQ(root->frame(), (graphics::Rect{0, 0, 320, 480}));
    // Six hex digits leave alpha at 1. Each pair is divided by 255, so 10 hex gives 16 / 255.
    EXPECT_EQ(root->backgroundColor(), (graphics::Color{0x10 / 255.0, 0x20 / 255.0, 0x30 / 255.0, 1}));
    // The lines below index into the subviews, so a wrong count must end the test first.
    ASSERT_EQ(root->subviews().size(), 4u);
    // Subviews keep the order of the JSON children, and an outlet holds the very view in the tree,
    // not a copy.
    EXPECT_EQ(root->subviews()[0], owner->cross);
    EXPECT_EQ(root->subviews()[1], owner->title);
    EXPECT_EQ(root->subviews()[2], owner->go);
    ASSERT_NE(owner->cross->image(), nullptr);
    EXPECT_EQ(owner->cross->image()->size(), graphics::Image::imageNamed("indicator.png")->size());
    // centerX and centerY are offsets from the parent's middle: x = 160 + 0 - 60 = 100 and y = 240
    // - 30 - 60 = 150.
    EXPECT_EQ(owner->cross->frame(), (graphics::Rect{100, 150, 120, 120}));
    EXPECT_EQ(owner->title->text(), "Trelvo");
    EXPECT_EQ(owner->title->textAlignment(), ui::kTextAlignmentCenter);
    // With eight hex digits the last pair is the alpha, here 80 hex, or 128 / 255.
    EXPECT_DOUBLE_EQ(owner->title->textColor().alpha, 0x80 / 255.0);
    EXPECT_EQ(owner->go->title(), "Start");
    EXPECT_EQ(owner->cross->identifier(), "cross");
    EXPECT_EQ(owner->go->identifier(), "go") << "a bound button is named by its outlet";
    EXPECT_EQ(root->subviews()[3]->identifier(), "later") << "an unbound button is named by its action";

    // Taps are delivered through the application, so the loaded tree has to sit in a visible
    // window before any of them can land.
    auto window = std::make_shared<ui::Window>(graphics::Rect{0, 0, 320, 480});
    // Hosts the loaded tree inside its own view. The tree's owner is a different controller, so
    // the actions must reach that owner and not the window's root controller.
    struct Root : ui::ViewController {
        explicit Root(std::shared_ptr<ui::View> v) : content(std::move(v)) {}
        void viewDidLoad() override { view()->addSubview(content); }
        std::shared_ptr<ui::View> content;
    };
    auto screen = std::make_shared<Root>(root);
    window->setRootViewController(screen);
    window->makeKeyAndVisible();

    auto& app = ui::Application::sharedApplication();
    EXPECT_EQ(app.tap({50, 400}), owner->go);  // inside Start: 12..172 x 376..420
    // The Later button spans x from 320 - 12 - 80 = 228 to 308, at the same height as Start.
    EXPECT_EQ(app.tap({280, 400}), root->subviews()[3]);
    // The point lies inside the image view, 100..220 x 150..270, yet the touch goes to the root
    // behind it.
    EXPECT_EQ(app.tap({160, 200}), root) << "the image view takes no touches";
    // Two entries for three taps: the one that fell to the root ran no action.
    EXPECT_EQ(owner->calls, (std::vector<std::string>{"start:go", "later:later"}));
}

TEST_F(LayoutLoaderTest, ControlsDoNotKeepTheirOwnerAlive) {
    auto owner = std::make_shared<TestScreen>();
    auto root = ui::loadLayoutFile(write(goodLayout()), *owner);
    // This reference, with the one in `root`, keeps the button alive once the owner and its
    // outlets are gone.
    auto go = owner->go;
    // Watches the owner without keeping it alive. If the view tree held a strong reference,
    // reset() would leave the owner living and the two would keep each other.
    std::weak_ptr<TestScreen> gone = owner;
    owner.reset();
    EXPECT_TRUE(gone.expired()) << "a view holds its controller";
    // The recorded function would append to the destroyed screen's `calls`, so the control has to
    // drop the action by itself. Returning normally is the expected result.
    go->sendActions();  // must not reach the destroyed controller
}

// Uses no fixture, because each case needs phones of two sizes.
TEST(LayoutFrames, FollowTheEdgesOnEveryScreenSize) {
    struct Case {
        std::string frame;
        graphics::Rect small, large;  // on 320 x 480 and 390 x 844
    };
    // Two values fix an axis and the third follows from the parent. With right 10 and width 100, x
    // is 320 - 10 - 100 = 210, or 280 on the wide screen. A width alone is centred: (320 - 120) /
    // 2 = 100. A percentage is of the parent's length on that axis: in the last row the top is 96
    // + 78 = 174 and the bottom margin 48 + 2 = 50, which leaves a height of 480 - 174 - 50 = 256.
    const Case cases[] = {
        {R"({"left": 10, "width": 100, "top": 20, "height": 30})", {10, 20, 100, 30}, {10, 20, 100, 30}},
        {R"({"right": 10, "width": 100, "bottom": 60, "height": 30})", {210, 390, 100, 30}, {280, 754, 100, 30}},
        {R"({"left": 12, "right": 12, "top": 100, "bottom": 110})", {12, 100, 296, 270}, {12, 100, 366, 634}},
        {R"({"width": 120, "height": 40})", {100, 220, 120, 40}, {135, 402, 120, 40}},
        {R"({"centerX": -20, "width": 40, "centerY": 30, "height": 20})", {120, 260, 40, 20}, {155, 442, 40, 20}},
        {R"({"left": "50%", "right": 0, "top": "25%", "height": "10%"})", {160, 120, 160, 48}, {195, 211, 195, 84.4f}},
        {R"({"left": "50% - 20", "width": 40, "top": "20% + 78", "bottom": "10%+2"})",
         {140, 174, 40, 256},
         {175, 246.8f, 40, 510.8f}},
    };
    sim::TemporaryFolder folder;
    // at() throws if the root has no child, so a broken load shows as a failed test.
    auto frameOfChild = [](const std::shared_ptr<ui::View>& root) { return root->subviews().at(0)->frame(); };
    // Percentages give fractions that a float cannot hold exactly, such as 84.4, so the edges are
    // compared within a thousandth of a point.
    auto expectNear = [](graphics::Rect actual, graphics::Rect expected, const std::string& what) {
        EXPECT_NEAR(actual.minX(), expected.minX(), 1e-3) << what;
        EXPECT_NEAR(actual.minY(), expected.minY(), 1e-3) << what;
        EXPECT_NEAR(actual.width(), expected.width(), 1e-3) << what;
        EXPECT_NEAR(actual.height(), expected.height(), 1e-3) << what;
    };
    for (const auto& c : cases) {
        const auto path = folder.path() / "Frame.json";
        std::ofstream(path) << R"({"children": [{"type": "View", "frame": )" + c.frame + "}]}";
        auto owner = std::make_shared<EmptyScreen>();
        {
            // The inner scope ends this phone before the 320 x 480 one is made, so each load sees
            // one screen and two phones do not exist at once.
            SimPhone phone(screenOf(390, 844));
            expectNear(frameOfChild(ui::loadLayoutFile(path, *owner)), c.large, c.frame + " on 390 x 844");
        }
        SimPhone phone(screenOf(320, 480));
        // Kept in a variable, unlike the first root, because it is resized below.
        auto root = ui::loadLayoutFile(path, *owner);
        expectNear(frameOfChild(root), c.small, c.frame + " on 320 x 480");
        // Edges given in points stay where a load on the larger screen puts them when the root grows.
        root->setFrame({0, 0, 390, 844});
        // A centred frame has to follow as well: when the width grows by 70, the view of width 120
        // moves from 100 to 135. Frames with a percentage are left out, so nothing is promised
        // here about how they resize.
        if (c.frame.find('%') == std::string::npos) expectNear(frameOfChild(root), c.large, c.frame + " resized");
    }
}

}  // namespace
