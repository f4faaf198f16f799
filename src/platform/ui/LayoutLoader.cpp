// Screen layouts: resources/layouts/NAME.json, one JSON object, the root view. Its frame is the
// screen's bounds; "children" lists its subviews back to front (a child is drawn over, and takes
// touches before, the ones before it). Every view object has:
//
//   "type"       View | ImageView | Label | Button | TextField | TextView | ActivityIndicator (root: View)
//   "frame"      (not on the root) {"left", "width", "right", "top", "height", "bottom", "centerX", "centerY"}:
//                per axis two of start/size/end, or the size alone (centred) or with a centre offset.
//                Values are points, or a percentage of the parent's size with points added or taken
//                away ("40%", "20% + 78", "50% - 10"), in the parent's bounds.
//   "outlet"     the owner's outlet this view binds to          "comment"   ignored
//   "backgroundColor", "borderColor"  "#RRGGBB" or "#RRGGBBAA"   "alpha"     0 to 1
//   "cornerRadius", "borderWidth"     points                     "clipsToBounds", "hidden", "userInteraction"
//   "tag"        whole number                                   "children"  array of views
// and by type:
//   ImageView          "image" (resource file name, "indicator.png"), "contentMode" (scaleToFill | aspectFit |
//                      aspectFill | center)
//   Label              "text", "font", "textColor", "alignment" (left | center | right), "numberOfLines",
//                      "minimumScaleFactor"
//   Button             "text" (title), "font", "textColor" (title), "image", "enabled", "action"
//   TextField          "text", "placeholder", "font", "textColor", "alignment", "action" (sent on return)
//   TextView           "text", "font", "textColor", "delegate": "owner"
//   ActivityIndicator  "style" (whiteLarge | white | gray), "hidesWhenStopped", "animating"
// A font is {"size": points} (system font), {"size", "bold": true}, or {"name": "HelveticaNeue-Bold", "size"}.
//
// Binding: every outlet of the owner's outlets() is bound exactly once, every "outlet" names one of
// them, and the view's type must suit it; every "action" names one of the owner's actions(), and each
// required action is sent by some control. A view's identifier is its outlet, else its action. Anything
// else (unknown keys, wrong JSON types, bad JSON) is a LayoutError naming the file and the place.
// Controls hold their owner weakly: views never keep their controller alive.
#include "platform/ui/LayoutLoader.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/JsonReader.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutFrame.h"
#include "platform/ui/LayoutNode.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"

namespace ui {
namespace {

using detail::LayoutFrame;
using detail::LayoutNode;

// ---- Values ----------------------------------------------------------------------------------------

std::optional<graphics::Color> readColor(LayoutNode& node, const std::string& key) {
    const auto text = node.string(key);
    if (!text) return std::nullopt;
    const bool shaped = (text->size() == 7 || text->size() == 9) && (*text)[0] == '#' &&
                        std::all_of(text->begin() + 1, text->end(),
                                    [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
    if (!shaped) node.fail(key, "expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", not \"" + *text + "\"");
    auto component = [&](std::size_t i) { return std::stoi(text->substr(1 + 2 * i, 2), nullptr, 16) / 255.0; };
    return graphics::Color{component(0), component(1), component(2), text->size() == 9 ? component(3) : 1.0};
}

template <class T>
std::optional<T> readChoice(LayoutNode& node, const std::string& key,
                            std::initializer_list<std::pair<const char*, T>> choices) {
    const auto text = node.string(key);
    if (!text) return std::nullopt;
    std::string names;
    for (const auto& [name, value] : choices) {
        if (*text == name) return value;
        names += (names.empty() ? "" : ", ") + std::string(name);
    }
    node.fail(key, "unknown value \"" + *text + "\" (one of " + names + ")");
}

std::optional<double> readNonNegative(LayoutNode& node, const std::string& key) {
    const auto v = node.number(key);
    if (v && *v < 0) node.fail(key, "must not be negative");
    return v;
}

std::shared_ptr<graphics::Font> readFont(LayoutNode& node, const std::string& key) {
    auto font = node.object(key);
    if (!font) return nullptr;
    const auto size = font->number("size");
    if (!size || *size <= 0) font->failHere(size ? "\"size\" must be positive" : "missing \"size\"");
    const auto name = font->string("name");
    const auto bold = font->boolean("bold");
    font->rejectUnreadKeys("a font");
    if (name && bold) font->failHere("\"bold\" applies to the system font; name the bold face instead");
    if (name) return graphics::Font::fontWithName(*name, *size);
    return bold.value_or(false) ? graphics::Font::boldSystemFont(*size) : graphics::Font::systemFont(*size);
}

std::shared_ptr<graphics::Image> readImage(LayoutNode& node, const std::string& key) {
    const auto name = node.string(key);
    if (!name) return nullptr;
    auto image = graphics::Image::imageNamed(*name);
    if (!image) node.fail(key, "no image resource \"" + *name + "\"");
    return image;
}

std::optional<int> readAlignment(LayoutNode& node) {
    return readChoice<int>(
        node, "alignment",
        {{"left", kTextAlignmentLeft}, {"center", kTextAlignmentCenter}, {"right", kTextAlignmentRight}});
}

// ---- Building ---------------------------------------------------------------------------------------

// A control's connection to one of the owner's operations, made once the whole layout is known good.
struct ActionUse {
    std::string name;
    foundation::JsonValue at;  // the "action" value, for messages
    std::function<void(std::string name, Button::Action)> connect;
};

struct OutletUse {
    std::string name, type;
    foundation::JsonValue at;  // the "outlet" value
    std::shared_ptr<View> view;
};

class Builder {
public:
    std::shared_ptr<View> root(const foundation::JsonValue& document, graphics::Rect screen) {
        LayoutNode node(document);
        if (const auto type = node.string("type"); type && *type != "View")
            node.fail("type", "the root view must be a View, not a " + *type);
        if (node.has("frame")) node.fail("frame", "the root view's frame is the screen's bounds; remove \"frame\"");
        auto view = std::make_shared<View>(screen);
        fill(*view, node, "View");
        return view;
    }

    std::vector<OutletUse> outlets;
    std::vector<ActionUse> actions;
    std::vector<std::pair<std::shared_ptr<TextView>, foundation::JsonValue>> delegated;  // and the "delegate" value

private:
    std::shared_ptr<View> child(LayoutNode& node, graphics::Size parent) {
        const auto type = node.string("type");
        if (!type) node.failHere("missing \"type\"");
        auto frameNode = node.object("frame");
        if (!frameNode) node.failHere("missing \"frame\"");
        const auto placement = LayoutFrame::read(*frameNode);
        const auto frame = placement.resolve(parent, node);

        std::shared_ptr<View> view;
        if (*type == "View")
            view = std::make_shared<View>(frame);
        else if (*type == "ImageView")
            view = imageView(node, frame);
        else if (*type == "Label")
            view = label(node, frame);
        else if (*type == "Button")
            view = button(node, frame);
        else if (*type == "TextField")
            view = textField(node, frame);
        else if (*type == "TextView")
            view = textView(node, frame);
        else if (*type == "ActivityIndicator")
            view = activityIndicator(node, frame);
        else
            node.fail("type", "unknown view type \"" + *type + "\"");
        view->setAutoresizingMask(placement.autoresizingMask());
        fill(*view, node, *type);
        return view;
    }

    // The keys every view has, then the children; unknown keys last, so they are named for the type.
    void fill(View& view, LayoutNode& node, const std::string& type) {
        if (auto c = readColor(node, "backgroundColor")) view.setBackgroundColor(*c);
        if (auto a = node.number("alpha")) {
            if (*a < 0 || *a > 1) node.fail("alpha", "must lie between 0 and 1");
            view.setAlpha(static_cast<float>(*a));
        }
        if (auto r = readNonNegative(node, "cornerRadius")) view.layer().setCornerRadius(static_cast<float>(*r));
        if (auto w = readNonNegative(node, "borderWidth")) view.layer().setBorderWidth(static_cast<float>(*w));
        if (auto c = readColor(node, "borderColor")) view.layer().setBorderColor(*c);
        if (auto m = node.boolean("clipsToBounds")) view.layer().setMasksToBounds(*m);
        if (auto h = node.boolean("hidden")) view.setHidden(*h);
        if (auto u = node.boolean("userInteraction")) view.setUserInteractionEnabled(*u);
        if (auto t = node.integer("tag")) view.setTag(*t);
        node.string("comment");
        if (auto name = node.string("outlet")) {
            if (name->empty()) node.fail("outlet", "must not be empty");
            view.setIdentifier(*name);
            if (auto* label = dynamic_cast<Label*>(&view)) label->reportInitialText();
            outlets.push_back({*name, type, *node.value("outlet"), view.shared_from_this()});
        }
        auto children = node.objects("children");
        node.rejectUnreadKeys(node.isRoot() ? "the root view" : "a " + type);
        for (auto& c : children) view.addSubview(child(c, view.bounds().size));
    }

    void action(View& control, LayoutNode& node, std::function<void(std::string, Button::Action)> connect) {
        const auto name = node.string("action");
        if (!name) return;
        if (name->empty()) node.fail("action", "must not be empty");
        if (control.identifier().empty() && !node.has("outlet")) control.setIdentifier(*name);
        actions.push_back({*name, *node.value("action"), std::move(connect)});
    }

    std::shared_ptr<View> imageView(LayoutNode& node, graphics::Rect frame) {
        auto v = std::make_shared<ImageView>(frame);
        v->setImage(readImage(node, "image"));
        if (auto m = readChoice<int>(node, "contentMode",
                                     {{"scaleToFill", ImageView::kScaleToFill},
                                      {"aspectFit", ImageView::kScaleAspectFit},
                                      {"aspectFill", ImageView::kScaleAspectFill},
                                      {"center", ImageView::kCenter}}))
            v->setContentMode(*m);
        return v;
    }

    std::shared_ptr<View> label(LayoutNode& node, graphics::Rect frame) {
        auto v = std::make_shared<Label>(frame);
        // Set before the outlet names the label, so the layout's text is not reported as a change.
        if (auto t = node.string("text")) v->setText(*t);
        v->setFont(readFont(node, "font"));
        if (auto c = readColor(node, "textColor")) v->setTextColor(*c);
        if (auto a = readAlignment(node)) v->setTextAlignment(*a);
        if (auto n = node.integer("numberOfLines")) {
            if (*n < 0) node.fail("numberOfLines", "must not be negative (0 means as many as needed)");
            v->setNumberOfLines(*n);
        }
        if (auto s = node.number("minimumScaleFactor")) {
            if (*s < 0 || *s > 1) node.fail("minimumScaleFactor", "must lie between 0 and 1");
            v->setMinimumScaleFactor(static_cast<float>(*s));
        }
        return v;
    }

    std::shared_ptr<View> button(LayoutNode& node, graphics::Rect frame) {
        auto v = std::make_shared<Button>(frame);
        if (auto t = node.string("text")) v->setTitle(*t);
        v->setFont(readFont(node, "font"));
        if (auto c = readColor(node, "textColor")) v->setTitleColor(*c);
        v->setImage(readImage(node, "image"));
        if (auto e = node.boolean("enabled")) v->setEnabled(*e);
        action(*v, node, [v](std::string name, Button::Action a) { v->addAction(std::move(name), std::move(a)); });
        return v;
    }

    std::shared_ptr<View> textField(LayoutNode& node, graphics::Rect frame) {
        auto v = std::make_shared<TextField>(frame);
        if (auto t = node.string("text")) v->setText(*t);
        if (auto p = node.string("placeholder")) v->setPlaceholder(*p);
        v->setFont(readFont(node, "font"));
        if (auto c = readColor(node, "textColor")) v->setTextColor(*c);
        if (auto a = readAlignment(node)) v->setTextAlignment(*a);
        action(*v, node, [v](std::string name, Button::Action a) { v->addAction(std::move(name), std::move(a)); });
        return v;
    }

    std::shared_ptr<View> textView(LayoutNode& node, graphics::Rect frame) {
        auto v = std::make_shared<TextView>(frame);
        if (auto t = node.string("text")) v->setText(*t);
        v->setFont(readFont(node, "font"));
        if (auto c = readColor(node, "textColor")) v->setTextColor(*c);
        if (auto d = node.string("delegate")) {
            if (*d != "owner")
                node.fail("delegate", "the only delegate a layout can name is \"owner\", not \"" + *d + "\"");
            delegated.emplace_back(v, *node.value("delegate"));
        }
        return v;
    }

    std::shared_ptr<View> activityIndicator(LayoutNode& node, graphics::Rect frame) {
        const auto style = readChoice<int>(node, "style",
                                           {{"whiteLarge", ActivityIndicatorView::kStyleWhiteLarge},
                                            {"white", ActivityIndicatorView::kStyleWhite},
                                            {"gray", ActivityIndicatorView::kStyleGray}});
        auto v = std::make_shared<ActivityIndicatorView>(frame, style.value_or(ActivityIndicatorView::kStyleWhite));
        if (auto h = node.boolean("hidesWhenStopped")) v->setHidesWhenStopped(*h);
        if (node.boolean("animating").value_or(false)) v->startAnimating();
        return v;
    }
};

// ---- Binding ----------------------------------------------------------------------------------------

// Fails at `at` (an outlet's or action's value), or at the root for what the whole layout lacks.
[[noreturn]] void fail(const foundation::JsonValue& at, const std::string& message) {
    throw LayoutError(foundation::placedMessage(at.document().file(), at.place(), at.path(), message));
}

void bindOwner(const foundation::JsonValue& root, Builder& built, ViewController& owner) {
    std::map<std::string, Outlet> table;
    for (auto& o : owner.outlets()) table.emplace(o.name, std::move(o));
    std::map<std::string, ActionSlot> slots;
    for (auto& a : owner.actions()) slots.emplace(a.name, std::move(a));

    // Check everything before binding anything, so a bad layout leaves the owner as it was.
    std::map<std::string, const OutletUse*> used;
    for (const auto& use : built.outlets) {
        if (!table.count(use.name)) fail(use.at, "unknown outlet \"" + use.name + "\"");
        if (!used.emplace(use.name, &use).second) fail(use.at, "outlet \"" + use.name + "\" is bound twice");
    }
    for (const auto& [name, o] : table)
        if (!used.count(name)) fail(root, "missing outlet \"" + name + "\"");
    for (const auto& use : built.actions)
        if (!slots.count(use.name)) fail(use.at, "unknown action \"" + use.name + "\"");
    for (const auto& entry : slots) {
        const std::string& name = entry.first;  // not a structured binding: clang 14 cannot capture one in a lambda
        if (entry.second.required && std::none_of(built.actions.begin(), built.actions.end(),
                                                  [&](const ActionUse& u) { return u.name == name; }))
            fail(root, "missing action \"" + name + "\"");
    }
    std::shared_ptr<TextViewDelegate> delegate;
    if (!built.delegated.empty()) {
        delegate = std::dynamic_pointer_cast<TextViewDelegate>(owner.shared_from_this());
        if (!delegate) fail(built.delegated.front().second, owner.screenName() + " is not a text view delegate");
    }

    for (const auto& use : built.outlets) {
        if (table.at(use.name).bind(use.view)) continue;
        for (const auto& done : built.outlets) {
            if (&done == &use) break;
            table.at(done.name).bind(nullptr);
        }
        table.at(use.name).bind(nullptr);
        fail(use.at, "outlet \"" + use.name + "\" must be a " + table.at(use.name).type + ", not a " + use.type);
    }
    const std::weak_ptr<ViewController> weakOwner = owner.weak_from_this();
    for (const auto& use : built.actions) {
        auto invoke = slots.at(use.name).invoke;
        use.connect(use.name, [weakOwner, invoke](const std::shared_ptr<View>& sender) {
            if (auto keep = weakOwner.lock()) invoke(sender);
        });
    }
    for (const auto& [view, place] : built.delegated) view->setDelegate(delegate);
}

constexpr std::size_t kMaxLayoutBytes = std::size_t{4} << 20;

foundation::JsonDocument readLayout(const std::filesystem::path& path) {
    try {
        return foundation::JsonDocument::fromFile(path, kMaxLayoutBytes);
    } catch (const foundation::JsonError& e) {
        throw LayoutError(e.what());
    }
}

// The frames of `node`'s children, and theirs, in a parent of `size`.
void checkFrames(LayoutNode& node, graphics::Size size) {
    for (auto& child : node.objects("children")) {
        auto frameNode = child.object("frame");
        if (!frameNode) child.failHere("missing \"frame\"");
        const auto frame = LayoutFrame::read(*frameNode).resolve(size, child);
        checkFrames(child, frame.size);
    }
}

}  // namespace

void checkLayoutFits(const std::filesystem::path& path, double screenWidth, double screenHeight) {
    const auto document = readLayout(path);
    LayoutNode root(document.root());
    checkFrames(root, {static_cast<float>(screenWidth), static_cast<float>(screenHeight)});
}

std::shared_ptr<View> loadLayoutFile(const std::filesystem::path& path, ViewController& owner) {
    if (owner.weak_from_this().expired())
        throw std::logic_error("a layout's owner must be held by a shared_ptr, so its controls can hold it weakly");
    const auto document = readLayout(path);
    Builder builder;
    auto root = builder.root(document.root(), Screen::mainScreen().bounds());
    bindOwner(document.root(), builder, owner);
    return root;
}

std::shared_ptr<View> loadLayout(const std::string& name, ViewController& owner) {
    if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos)
        throw LayoutError("\"" + name + "\" is not a layout name");
    const auto path = foundation::Bundle::mainBundle().root() / "layouts" / (name + ".json");
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        throw LayoutError(name + ".json: no such layout (looked for " + path.string() + ")");
    return loadLayoutFile(path, owner);
}

}  // namespace ui
