#pragma once
// A simulated phone with a window whose plain root screen presents the screen under test, so that the
// screen's own dismissal works as it does over the main screen.

#include <gtest/gtest.h>

#include <memory>

#include "automation/User.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/SimPhone.h"

namespace screens_test {

class ScreenEnvironment {
public:
    explicit ScreenEnvironment(sim::SimDevice::Options options = {}) : phone(std::move(options)) {
        window = std::make_shared<ui::Window>(ui::Screen::mainScreen().bounds());
        root = std::make_shared<ui::ViewController>();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }
    ~ScreenEnvironment() {
        // Transitions still running hold their screens until they end.
        settle();
    }
    ScreenEnvironment(const ScreenEnvironment&) = delete;
    ScreenEnvironment& operator=(const ScreenEnvironment&) = delete;

    // Shows `screen` over the root, without animation, and returns it.
    template <class T>
    std::shared_ptr<T> present(std::shared_ptr<T> screen) {
        root->presentModalViewController(screen, false);
        return screen;
    }
    std::shared_ptr<ui::ViewController> front() const { return window->frontmostViewController(); }
    // Lets every transition (0.5 s) finish.
    void settle() { phone.runFor(1.0); }

    testing_support::SimPhone phone;
    automation::User user;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::ViewController> root;
};

class ScreenFixture : public ::testing::Test, public ScreenEnvironment {};

}  // namespace screens_test
