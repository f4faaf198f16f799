#pragma once
// An ad request. Banners here show house ads from a built-in rotation, so a request carries no options:
// the default request is the only one.

namespace ads {

class Request {
public:
    // The default request: no targeting, no test devices, no extras.
    static Request request() { return {}; }
};

}  // namespace ads
