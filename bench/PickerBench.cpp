// The address-book picker on a book of 10,000 people: opening it (a fresh phone, reading and sorting the
// book, the first frame), and the frames of a scroll through the list, each rendered as the whole screen
// at the display's scale. A frame must stay well under one display interval (40 ms).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "devices/sim/SimDevice.h"
#include "platform/contacts/PeoplePickerNavigationController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "support/SimPhone.h"

namespace {

constexpr int kPeople = 10'000;

std::vector<device::Person> makeAddressBook() {
    static const char* first[] = {"Anna", "Ben", "Clara", "David", "Eva", "Felix", "Greta", "Hugo", "Ida", "Jonas"};
    static const char* last[] = {"Adler", "Berger", "Castell", "Dorn",  "Ebert",
                                 "Fuchs", "Graf",   "Huber",   "Imhof", "Jung"};
    std::vector<device::Person> book;
    book.reserve(kPeople);
    for (int i = 0; i < kPeople; ++i)
        book.push_back({std::string(first[i % 10]),
                        std::string(last[(i / 10) % 10]) + std::to_string(i),
                        {"+1 555 " + std::to_string(1'000'000 + i)}});
    return book;
}

const std::vector<device::Person>& addressBook() {
    static const std::vector<device::Person> book = makeAddressBook();
    return book;
}

struct PickerOnScreen {
    testing_support::SimPhone phone;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<contacts::PeoplePickerNavigationController> picker;

    PickerOnScreen() {
        phone.device().setAddressBook(addressBook());
        window = std::make_shared<ui::Window>(ui::Screen::mainScreen().bounds());
        auto root = std::make_shared<ui::ViewController>();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        picker = std::make_shared<contacts::PeoplePickerNavigationController>();
        root->presentModalViewController(picker, false);
    }
    ~PickerOnScreen() {
        window.reset();
        picker.reset();
    }
};

void BM_PickerOpen(benchmark::State& state) {
    for (auto _ : state) {
        PickerOnScreen screen;
        benchmark::DoNotOptimize(ui::Compositor::renderScreen(ui::Screen::mainScreen().scale()));
    }
}
BENCHMARK(BM_PickerOpen)->Unit(benchmark::kMillisecond);

void BM_PickerScrollFrame(benchmark::State& state) {
    PickerOnScreen screen;
    const auto bounds = ui::Screen::mainScreen().bounds();
    float step = 37;  // not a whole row, so rows are cut at the edges
    for (auto _ : state) {
        screen.picker->scrollBy(step);
        if (screen.picker->scrollOffset() <= 0 || screen.picker->scrollOffset() >= kPeople * 44.0f - bounds.height())
            step = -step;
        benchmark::DoNotOptimize(ui::Compositor::renderScreen(ui::Screen::mainScreen().scale()));
    }
}
BENCHMARK(BM_PickerScrollFrame)->Unit(benchmark::kMillisecond);

}  // namespace
