// The IIO accelerometer read from fake sysfs trees: axes and signs in the app's convention, offsets and
// scales per axis or shared, the mount matrix, and junk in the files.
#include "devices/linux/IioAccelerometer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>

#include "devices/linux/Peers.h"

namespace {

using linuxphone::IioAccelerometer;
using peers::ScratchFolder;

// A fake /sys with one IIO device holding the given attribute files.
struct FakeSysfs {
    ScratchFolder root;
    std::filesystem::path device(const std::string& name = "iio:device0") const {
        return root.path() / "bus" / "iio" / "devices" / name;
    }
    void write(const std::string& file, const std::string& text, const std::string& dev = "iio:device0") const {
        std::filesystem::create_directories(device(dev));
        std::ofstream(device(dev) / file) << text;
    }
    void writeAll(const std::map<std::string, std::string>& files, const std::string& dev = "iio:device0") const {
        for (const auto& [file, text] : files) write(file, text, dev);
    }
};

struct Logged {
    std::vector<std::string> lines;
    linuxphone::ServiceLog sink() {
        return [this](const std::string& line) { lines.push_back(line); };
    }
};

struct Pose {
    const char* name;
    std::map<std::string, std::string> files;
    double x, y, z;  // expected, in g, app axes
};

// A sensor whose counts are 1/1000 g (scale 0.00980665 m/s^2 per count) reports proper acceleration, so
// the files hold the opposite of what the app expects to read.
class Poses : public ::testing::TestWithParam<Pose> {};

TEST_P(Poses, ReadInTheAppsAxesAndSigns) {
    FakeSysfs sys;
    sys.writeAll(GetParam().files);
    Logged log;
    auto accel = IioAccelerometer::open(sys.root.path(), log.sink());
    ASSERT_TRUE(accel) << (log.lines.empty() ? "" : log.lines.front());
    auto reading = accel->read();
    ASSERT_TRUE(reading);
    EXPECT_NEAR(reading->x, GetParam().x, 1e-9);
    EXPECT_NEAR(reading->y, GetParam().y, 1e-9);
    EXPECT_NEAR(reading->z, GetParam().z, 1e-9);
    EXPECT_TRUE(log.lines.empty());
}

const std::string kMilliG = "0.00980665\n";

INSTANTIATE_TEST_SUITE_P(
    FakeTree, Poses,
    ::testing::Values(
        // Held upright: the sensor feels the push up along +y; the app reads gravity, y = -1 g.
        Pose{"upright",
             {{"in_accel_x_raw", "0\n"},
              {"in_accel_y_raw", "1000\n"},
              {"in_accel_z_raw", "0\n"},
              {"in_accel_scale", kMilliG}},
             0,
             -1,
             0},
        // Lying face up: z = +1 g in IIO, -1 g for the app.
        Pose{
            "flat",
            {{"in_accel_x_raw", "0"}, {"in_accel_y_raw", "0"}, {"in_accel_z_raw", "1000"}, {"in_accel_scale", kMilliG}},
            0,
            0,
            -1},
        // Upright and tilted 30 degrees right side down: IIO x is negative, the app's x positive.
        Pose{"tilted right side down",
             {{"in_accel_x_raw", "-500"},
              {"in_accel_y_raw", "866"},
              {"in_accel_z_raw", "0"},
              {"in_accel_scale", kMilliG}},
             0.5,
             -0.866,
             0},
        // A chip mounted turned a quarter about z: its x runs along the screen's y, its y against the screen's x.
        Pose{"mount matrix",
             {{"in_accel_x_raw", "1000"},
              {"in_accel_y_raw", "500"},
              {"in_accel_z_raw", "0"},
              {"in_accel_scale", kMilliG},
              {"in_accel_mount_matrix", "0, -1, 0; 1, 0, 0; 0, 0, 1\n"}},
             0.5,
             -1,
             0},
        Pose{"older mount matrix name",
             {{"in_accel_x_raw", "0"},
              {"in_accel_y_raw", "0"},
              {"in_accel_z_raw", "1000"},
              {"in_accel_scale", kMilliG},
              {"mount_matrix", "1, 0, 0; 0, 1, 0; 0, 0, -1"}},
             0,
             0,
             1},
        // Per-axis scales and offsets win over the shared ones.
        Pose{"per-axis scales and offsets",
             {{"in_accel_x_raw", "100"},
              {"in_accel_y_raw", "2000"},
              {"in_accel_z_raw", "-10"},
              {"in_accel_scale", kMilliG},
              {"in_accel_x_scale", "0.0980665"},
              {"in_accel_y_scale", "0.00490332500"},
              {"in_accel_z_offset", "10"}},
             -1,
             -1,
             0},
        Pose{"shared offset",
             {{"in_accel_x_raw", "20"},
              {"in_accel_y_raw", "1020"},
              {"in_accel_z_raw", "20"},
              {"in_accel_scale", kMilliG},
              {"in_accel_offset", "-20"}},
             0,
             -1,
             0}),
    [](const auto& param) {
        std::string name = param.param.name;
        for (auto& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

TEST(IioAccelerometer, PrefersTheDeviceNamedAsAnAccelerometer) {
    FakeSysfs sys;
    sys.writeAll({{"name", "mpu6050-gyro"},
                  {"in_accel_x_raw", "1000"},
                  {"in_accel_y_raw", "0"},
                  {"in_accel_z_raw", "0"},
                  {"in_accel_scale", kMilliG}},
                 "iio:device0");
    sys.writeAll({{"name", "lis3dh-accel"},
                  {"in_accel_x_raw", "0"},
                  {"in_accel_y_raw", "1000"},
                  {"in_accel_z_raw", "0"},
                  {"in_accel_scale", kMilliG}},
                 "iio:device1");
    sys.writeAll({{"name", "ak8975"}, {"in_magn_x_raw", "3"}}, "iio:device2");
    Logged log;
    auto accel = IioAccelerometer::open(sys.root.path(), log.sink());
    ASSERT_TRUE(accel);
    EXPECT_EQ(accel->devicePath().filename(), "iio:device1");
    EXPECT_NEAR(accel->read()->y, -1, 1e-9);
}

TEST(IioAccelerometer, NoDeviceOrUnusableFilesMeanNoAccelerometerWithOneLogLine) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> files;
    };
    const Case cases[] = {
        {"no accelerometer at all", {{"in_magn_x_raw", "1"}}},
        {"junk scale",
         {{"in_accel_x_raw", "1"}, {"in_accel_y_raw", "1"}, {"in_accel_z_raw", "1"}, {"in_accel_scale", "fast\n"}}},
        {"scale with trailing junk",
         {{"in_accel_x_raw", "1"},
          {"in_accel_y_raw", "1"},
          {"in_accel_z_raw", "1"},
          {"in_accel_y_scale", "0.01 m/s2"}}},
        {"offset out of range",
         {{"in_accel_x_raw", "1"}, {"in_accel_y_raw", "1"}, {"in_accel_z_raw", "1"}, {"in_accel_offset", "1e999"}}},
        {"short mount matrix",
         {{"in_accel_x_raw", "1"},
          {"in_accel_y_raw", "1"},
          {"in_accel_z_raw", "1"},
          {"in_accel_mount_matrix", "1, 0, 0; 0, 1, 0"}}},
        {"mount matrix of words",
         {{"in_accel_x_raw", "1"},
          {"in_accel_y_raw", "1"},
          {"in_accel_z_raw", "1"},
          {"in_accel_mount_matrix", "a, b, c; d, e, f; g, h, i"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSysfs sys;
        sys.writeAll(c.files);
        Logged log;
        EXPECT_FALSE(IioAccelerometer::open(sys.root.path(), log.sink()));
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_NE(log.lines[0].find("accelerometer is off"), std::string::npos) << log.lines[0];
    }
    Logged log;
    EXPECT_FALSE(IioAccelerometer::open("/nonexistent-sysfs-root", log.sink()));
    EXPECT_EQ(log.lines.size(), 1u);
}

TEST(IioAccelerometer, JunkInARawFileIsLoggedOnceAndReadingsResumeWhenItClears) {
    FakeSysfs sys;
    sys.writeAll(
        {{"in_accel_x_raw", "0"}, {"in_accel_y_raw", "1000"}, {"in_accel_z_raw", "0"}, {"in_accel_scale", kMilliG}});
    Logged log;
    auto accel = IioAccelerometer::open(sys.root.path(), log.sink());
    ASSERT_TRUE(accel);
    ASSERT_TRUE(accel->read());
    // The file is rewritten in place, as the open descriptor rereads it.
    for (const char* junk : {"\xff\xfe garbage", "", "12abc", "nan"}) {
        std::ofstream(sys.device() / "in_accel_x_raw", std::ios::trunc) << junk;
        EXPECT_FALSE(accel->read()) << junk;
    }
    EXPECT_EQ(log.lines.size(), 1u);
    std::ofstream(sys.device() / "in_accel_x_raw", std::ios::trunc) << "-250\n";
    auto reading = accel->read();
    ASSERT_TRUE(reading);
    EXPECT_NEAR(reading->x, 0.25, 1e-9);
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_NE(log.lines[1].find("reads again"), std::string::npos);
}

TEST(IioAccelerometer, MountMatrixText) {
    auto m = IioAccelerometer::parseMountMatrix(" 0, 1, 0; -1, 0, 0; 0, 0, 0.5 \n");
    ASSERT_TRUE(m);
    EXPECT_EQ((*m)[0][1], 1);
    EXPECT_EQ((*m)[1][0], -1);
    EXPECT_EQ((*m)[2][2], 0.5);
    for (const char* bad :
         {"", "1, 0, 0; 0, 1, 0; 0, 0, 1, 7", "1, 0, 0; 0, 1, 0; 0, 0, 1; 1", "1 0 0; 0 1 0; 0 0 1"}) {
        EXPECT_FALSE(IioAccelerometer::parseMountMatrix(bad)) << bad;
    }
}

}  // namespace
