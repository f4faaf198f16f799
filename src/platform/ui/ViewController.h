#pragma once
// A screen: owns a root view, loaded from the screen layout named at creation when first needed, and
// the life-cycle callbacks around it. Modal presentation shows another screen over this one; the
// presentation holds the presented screen until it is dismissed.
//
// A controller lists, in outlets() and actions(), the views a layout must bind to its fields and the
// operations its controls may send; the layout loader binds by name and rejects a layout that misses
// one or names one that does not exist.

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace ui {

enum InterfaceOrientation : int {
    kInterfaceOrientationPortrait = 1,
    kInterfaceOrientationPortraitUpsideDown = 2,
    kInterfaceOrientationLandscapeRight = 3,
    kInterfaceOrientationLandscapeLeft = 4,
};

enum ModalTransitionStyle : int {
    kModalTransitionStyleCoverVertical = 0,
    kModalTransitionStyleFlipHorizontal = 1,
    kModalTransitionStyleCrossDissolve = 2,
};

// One outlet a layout must bind: a name and a setter that checks the view's type.
struct Outlet {
    std::string name;
    std::string type;                                        // for messages: "ImageView", "Label" ...
    std::function<bool(const std::shared_ptr<View>&)> bind;  // false when the view has the wrong type
};

// One operation a layout's controls may send.
struct ActionSlot {
    std::string name;
    std::function<void(const std::shared_ptr<View>& sender)> invoke;
    bool required = true;  // a layout must connect it to some control
};

// Binds a field of type shared_ptr<T>.
template <class T>
Outlet outlet(std::string name, std::shared_ptr<T>& field, std::string type) {
    return {std::move(name), std::move(type), [&field](const std::shared_ptr<View>& v) {
                field = std::dynamic_pointer_cast<T>(v);
                return field != nullptr;
            }};
}

class ViewController : public std::enable_shared_from_this<ViewController> {
public:
    // initWithNibName:bundle: — the layout of that name among the application's resources; empty for a
    // screen that builds its view in loadView().
    explicit ViewController(std::string nibName = {});
    virtual ~ViewController();
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    const std::string& nibName() const { return nibName_; }
    // The name the journal uses for this screen.
    virtual std::string screenName() const { return nibName_.empty() ? "ViewController" : nibName_; }

    // The root view, loaded (and viewDidLoad called) on first use.
    std::shared_ptr<View> view();
    bool isViewLoaded() const { return view_ != nullptr; }
    // Unloads the view as the platform does under memory pressure; viewDidUnload follows.
    void unloadView();

    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool /*animated*/) {}
    virtual void viewDidAppear(bool /*animated*/) {}
    virtual void viewWillDisappear(bool /*animated*/) {}
    virtual void viewDidUnload() {}
    virtual bool shouldAutorotateToInterfaceOrientation(int orientation) {
        return orientation == kInterfaceOrientationPortrait;
    }

    virtual std::vector<Outlet> outlets() { return {}; }
    virtual std::vector<ActionSlot> actions() { return {}; }

    int modalTransitionStyle() const { return transitionStyle_; }
    void setModalTransitionStyle(int style) { transitionStyle_ = style; }

    // Shows `screen` over this one. A screen that already presents another does not present a second.
    void presentModalViewController(const std::shared_ptr<ViewController>& screen, bool animated);
    // Removes the screen this one presents; with none, removes this screen from its presenter.
    void dismissModalViewControllerAnimated(bool animated);

    std::shared_ptr<ViewController> modalViewController() const { return presented_; }
    std::shared_ptr<ViewController> presentingViewController() const { return presenting_.lock(); }
    // The front-most screen of the presentation chain that starts here.
    std::shared_ptr<ViewController> frontmostViewController();
    // True from presentation until the dismissal's animation has ended.
    bool isBeingDismissed() const { return beingDismissed_; }

private:
    void dismissPresented(bool animated);

    std::string nibName_;
    std::shared_ptr<View> view_;
    int transitionStyle_ = kModalTransitionStyleCoverVertical;
    std::shared_ptr<ViewController> presented_;
    std::weak_ptr<ViewController> presenting_;
    bool beingDismissed_ = false;
};

// Duration of the modal transitions, in seconds.
constexpr double kModalTransitionDuration = 0.5;

const char* transitionStyleName(int style);

}  // namespace ui
