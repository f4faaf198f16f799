#pragma once
// The one place that chooses, at start-up, which of the phone's services serve the app: each is used when
// it is there, and the inner (desktop) device's form serves when it is not, with one log line saying so.
//   vibration       feedbackd on the session bus            else the inner device's (a journal line)
//   camera          GStreamer (a configured source or a     else the inner device's camera
//                   video source the device monitor finds)
//   texts, calls    ModemManager on the system bus          else the inner device's ("cannot send"; tel:
//                                                           through the desktop's handler)
//   address book    Evolution Data Server (session bus)     else the inner device's (the vCard file)
// The accelerometer and gpsd (or GeoClue) are sensors, chosen by PhoneSensors for the device's sensor source.
//
// Whether a service is there is asked of the buses (and of gpsd) all at once, before the run loop starts,
// and answered within one display interval: a bus that does not answer by then is tried in the background
// by the service itself, which logs once if it never comes.

#include <chrono>
#include <memory>

#include "devices/linux/PhoneDevice.h"
#include "devices/linux/Presence.h"
#include "devices/linux/ServiceLog.h"

namespace linuxphone {

struct PhoneServiceOptions {
    std::string sessionBus, systemBus;  // empty: the buses of the environment
    bool lookForCamera = true;
    bool ownLocation = false;  // the phone's positioning serves: its fixes wait for the location prompt
    device::LocationPermission permission = device::LocationPermission::NotDetermined;  // known at start-up
    EvolutionAddressBook::Parser readVCards{};  // empty: no look for Evolution Data Server's address books
};

// The start-up questions' limit: within one display interval (40 ms), leaving room for the questions still
// open then to be cancelled and return.
constexpr std::chrono::milliseconds kLookTimeout{30};

// What the phone offers.
struct PhoneSurvey {
    Presence localGpsd = Presence::Absent;  // something listens on localhost:2947 (asked only when wanted)
    Presence feedbackd = Presence::Absent, modemManager = Presence::Absent, geoClue = Presence::Absent;
    Presence addressBooks = Presence::Absent;  // Evolution Data Server's source registry
};
PhoneSurvey surveyPhone(const PhoneServiceOptions& options, bool askLocalGpsd,
                        std::chrono::milliseconds timeout = kLookTimeout);

std::shared_ptr<PhoneDevice> makePhoneDevice(std::shared_ptr<device::Device> inner, const PhoneServiceOptions& options,
                                             const PhoneSurvey& survey, const ServiceLog& startupLog);

}  // namespace linuxphone
