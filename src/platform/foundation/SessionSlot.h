#pragma once
// A framework's one shared object (the settings store, the accelerometer, the application ...), owned by
// the session that holds its slot: made on first use, destroyed with the slot, so nothing outlives the
// session that made it and nothing is reset by hand. The framework's shared accessor returns current().
//
// One slot per type exists at a time. Using the object while no slot is installed, or while the slot is
// destroying it, is a programming error (std::logic_error). Main thread only.

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

namespace foundation {

template <class T>
class SessionSlot {
public:
    using Factory = std::function<std::shared_ptr<T>()>;

    SessionSlot(std::string what, Factory make) : what_(std::move(what)), make_(std::move(make)) {
        if (installed_) throw std::logic_error("a second " + what_ + " while one exists: one session at a time");
        installed_ = this;
    }
    ~SessionSlot() {
        closing_ = true;
        value_.reset();
        installed_ = nullptr;
    }
    SessionSlot(const SessionSlot&) = delete;
    SessionSlot& operator=(const SessionSlot&) = delete;

    static T& current() {
        if (!installed_)
            throw std::logic_error("no session: build a platform::Session before using the platform layer");
        return installed_->get();
    }
    static bool available() { return installed_ && !installed_->closing_; }
    // The session's object if it has been made and the session is not ending, else nullptr.
    static T* existing() noexcept { return available() ? installed_->made() : nullptr; }

    T& get() {
        if (!value_) {
            if (closing_) throw std::logic_error("the " + what_ + " was used while its session was ending");
            value_ = make_();
        }
        return *value_;
    }
    // The object if it has been made, else nullptr.
    T* made() const { return value_.get(); }

private:
    std::string what_;
    Factory make_;
    std::shared_ptr<T> value_;
    bool closing_ = false;
    static inline SessionSlot* installed_ = nullptr;
};

}  // namespace foundation
