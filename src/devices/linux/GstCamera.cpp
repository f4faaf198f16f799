#include "devices/linux/GstCamera.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <cstdlib>
#include <cstring>

namespace linuxphone {
namespace {

constexpr GstClockTime kStartTimeout = 5 * GST_SECOND;

bool initialised() {
    static const bool ok = gst_init_check(nullptr, nullptr, nullptr);
    return ok;
}

GstFlowReturn newSample(GstAppSink* sink, gpointer data) {
    GstSample* sample = gst_app_sink_pull_sample(sink);
    if (!sample) return GST_FLOW_OK;
    GstVideoInfo info;
    GstVideoFrame video;
    if (gst_video_info_from_caps(&info, gst_sample_get_caps(sample)) &&
        gst_video_frame_map(&video, &info, gst_sample_get_buffer(sample), GST_MAP_READ)) {
        auto frame = std::make_shared<device::CameraFrame>();
        frame->width = GST_VIDEO_FRAME_WIDTH(&video);
        frame->height = GST_VIDEO_FRAME_HEIGHT(&video);
        frame->stride = frame->width * 4;
        frame->pixels.resize(static_cast<std::size_t>(frame->width) * frame->height);
        const auto* src = static_cast<const std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&video, 0));
        const int srcStride = GST_VIDEO_FRAME_PLANE_STRIDE(&video, 0);
        for (int y = 0; y < frame->height; ++y) {
            std::uint32_t* row = frame->pixels.data() + static_cast<std::size_t>(y) * frame->width;
            std::memcpy(row, src + static_cast<std::ptrdiff_t>(y) * srcStride,
                        static_cast<std::size_t>(frame->width) * 4);
            // The x byte is undefined; the picture is opaque.
            for (int x = 0; x < frame->width; ++x) row[x] |= 0xFF000000u;
        }
        gst_video_frame_unmap(&video);
        static_cast<GstCamera*>(data)->takeFrame(std::move(frame));
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

// The first error the pipeline posted, if any.
std::string pipelineError(GstElement* pipeline) {
    GstBus* bus = gst_element_get_bus(pipeline);
    std::string text;
    while (GstMessage* message = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR)) {
        if (text.empty()) {
            GError* error = nullptr;
            gst_message_parse_error(message, &error, nullptr);
            text = error && error->message ? error->message : "unknown error";
            if (error) g_error_free(error);
        }
        gst_message_unref(message);
    }
    gst_object_unref(bus);
    return text.empty() ? "the pipeline did not start" : text;
}

}  // namespace

std::string GstCamera::configuredSource() {
    const char* configured = std::getenv("TRELVO_CAMERA_SOURCE");
    return configured && *configured ? configured : "autovideosrc";
}

bool GstCamera::cameraPresent() {
    const char* configured = std::getenv("TRELVO_CAMERA_SOURCE");
    if (configured && *configured) return true;
    if (!initialised()) return false;
    GstDeviceMonitor* monitor = gst_device_monitor_new();
    gst_device_monitor_add_filter(monitor, "Video/Source", nullptr);
    bool found = false;
    if (gst_device_monitor_start(monitor)) {
        GList* devices = gst_device_monitor_get_devices(monitor);
        found = devices != nullptr;
        g_list_free_full(devices, gst_object_unref);
        gst_device_monitor_stop(monitor);
    }
    gst_object_unref(monitor);
    return found;
}

GstCamera::GstCamera(std::string source, LogSink log) : source_(std::move(source)), log_(std::move(log)) {}

GstCamera::~GstCamera() { stop(); }

void GstCamera::start() {
    if (running_ || !initialised()) {
        if (!running_) log_("No camera: GStreamer cannot start.");
        return;
    }
    const std::string format = G_BYTE_ORDER == G_LITTLE_ENDIAN ? "BGRx" : "xRGB";
    const std::string description = source_ + " ! videoconvert ! videoscale ! video/x-raw,format=" + format +
                                    ",width=[1,1280],height=[1,1280],pixel-aspect-ratio=1/1"
                                    " ! appsink name=sink max-buffers=1 drop=true sync=false";
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
    if (!pipeline || error) {
        log_("No camera: the video source \"" + source_ + "\" cannot be built (" +
             (error ? error->message : "unknown error") + ").");
        if (error) g_error_free(error);
        if (pipeline) gst_object_unref(pipeline);
        return;
    }
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = newSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, this, nullptr);
    gst_object_unref(sink);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    if (gst_element_get_state(pipeline, nullptr, nullptr, kStartTimeout) != GST_STATE_CHANGE_SUCCESS) {
        log_("No camera: " + pipelineError(pipeline) + ".");
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
        return;
    }
    std::lock_guard lock(mutex_);
    pipeline_ = pipeline;
    running_ = true;
}

void GstCamera::stop() {
    GstElement* pipeline = nullptr;
    {
        std::lock_guard lock(mutex_);
        pipeline = pipeline_;
        pipeline_ = nullptr;
        running_ = false;
    }
    // Outside the lock: stopping waits for the streaming thread, which may be handing over a frame.
    if (pipeline) {
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
    }
    std::lock_guard lock(mutex_);
    newest_.reset();
}

std::shared_ptr<const device::CameraFrame> GstCamera::frameAt(device::Nanos) {
    std::lock_guard lock(mutex_);
    return running_ ? newest_ : nullptr;
}

void GstCamera::takeFrame(std::shared_ptr<const device::CameraFrame> frame) {
    std::lock_guard lock(mutex_);
    newest_ = std::move(frame);
}

}  // namespace linuxphone
