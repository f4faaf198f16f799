#include "devices/linux/PhoneDevice.h"

#include "devices/linux/LocationPermission.h"

namespace linuxphone {

PhoneDevice::PhoneDevice(std::shared_ptr<device::Device> inner, Services services)
    : inner_(std::move(inner)), services_(std::move(services)) {}

PhoneDevice::~PhoneDevice() {
    // The services' threads may still post; nothing is delivered once the loop has gone.
    std::lock_guard lock(queueMutex_);
    queue_ = nullptr;
}

void PhoneDevice::attach(device::InputQueue* queue) {
    {
        std::lock_guard lock(queueMutex_);
        queue_ = queue;
    }
    inner_->attach(queue);
}

void PhoneDevice::post(std::function<void()> work) {
    std::lock_guard lock(queueMutex_);
    if (queue_) queue_->deliverAt(0, std::move(work));  // a time long past: as soon as the loop turns
}

void PhoneDevice::logLater(const std::string& line) {
    post([this, line] { inner_->notice({"log", {{"line", line}}}); });
}

void PhoneDevice::startLocationUpdates(const std::string& purpose,
                                       std::function<void(const device::LocationFix&)> onFix) {
    // Not allowed: the request is noted as the inner device notes it, and no fix is taken at all.
    if (services_.ownLocation && services_.permission != device::LocationPermission::Granted)
        return inner_->notice({"locationPrompt", {{"purpose", purpose}}});
    inner_->startLocationUpdates(purpose, std::move(onFix));
}

device::LocationPermission PhoneDevice::locationPermission() {
    return services_.ownLocation ? services_.permission : inner_->locationPermission();
}

void PhoneDevice::setLocationPermission(bool granted) {
    if (!services_.ownLocation) return inner_->setLocationPermission(granted);
    services_.permission = granted ? device::LocationPermission::Granted : device::LocationPermission::Denied;
    storeLocationPermission(storageFolder(), services_.permission);
}

std::vector<device::Person> PhoneDevice::addressBook() {
    if (services_.addressBooks)
        if (auto people = services_.addressBooks->people()) return *people;
    return inner_->addressBook();
}

void PhoneDevice::vibrate() {
    if (!services_.feedback) return inner_->vibrate();
    inner_->notice({"vibrate", {}});
    services_.feedback->vibrate();
}

std::shared_ptr<device::Camera> PhoneDevice::defaultCamera() {
    return services_.camera ? services_.camera : inner_->defaultCamera();
}

std::string PhoneDevice::telNumber(const std::string& url) {
    if (url.compare(0, 4, "tel:") != 0) return {};
    auto number = url.substr(4);
    if (number.compare(0, 2, "//") == 0) number.erase(0, 2);
    return number;
}

bool PhoneDevice::openURL(const std::string& url) {
    const auto number = telNumber(url);
    if (number.empty() || services_.shellHandlesTel || !services_.modems || !services_.modems->canCall()) {
        return inner_->openURL(url);
    }
    inner_->notice({"dial", {{"number", number}, {"via", std::string("ModemManager")}}});
    services_.modems->dial(number, [](bool) {});  // a failure is logged by the service
    return true;
}

bool PhoneDevice::canSendText() { return services_.modems ? services_.modems->canSendText() : inner_->canSendText(); }

void PhoneDevice::sendText(const std::vector<std::string>& recipients, const std::string& body) {
    sendTextReportingResult(recipients, body, [](int) {});
}

void PhoneDevice::sendTextReportingResult(const std::vector<std::string>& recipients, const std::string& body,
                                          std::function<void(int)> done) {
    if (!services_.modems) return inner_->sendTextReportingResult(recipients, body, std::move(done));
    inner_->notice({"sendText", {{"recipients", recipients}, {"body", body}}});
    services_.modems->sendText(recipients, body,
                               [this, done = std::move(done)](int result) { post([done, result] { done(result); }); });
}

}  // namespace linuxphone
